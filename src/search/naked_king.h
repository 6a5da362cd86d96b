// Bounds for sides reduced to king and at most one piece.
#pragma once
#include "board/board.h"

// Test hooks: each switches its test off (no bound, no refutation) while
// false, so that tests can compare the search with and without it.
extern bool naked_bound_enabled;
extern bool att_naked_enabled;
extern bool sm_tfac_enabled;

// Moves a king needs to reach a corner, and to reach the edge.
int corner_dist(int field);
int edge_dist(int field);

// Attacker to move, defender bare, attacker king plus one piece: no
// solution in fewer than the returned moves (64 never; 0 or -1 no bound).
int naked_bound(const Board& b);
// Defender to move: true when the defender wins the attacker's last piece.
bool att_naked(const Board& b);
// Selfmate, defender (to move) with king and queen: true when the attacker
// move just made fails.
bool sm_has_tfac(const Board& b);
