// Bounds for sides reduced to king and at most one piece.
#pragma once
#include "board/board.h"
#include "prune/prune_state.h"

// Moves a king needs to reach a corner, and to reach the edge.
int corner_dist(int field);
int edge_dist(int field);

// Each rule is off (no bound, no claim) when its switch is.

// Attacker to move, defender bare, attacker king plus one piece, in a
// direct mate or stalemate (jobtype): no solution in fewer than the
// returned moves (64 never; 0 or -1 no bound).
int naked_bound(const PruneSwitches& switches, int jobtype, const Board& b);
// Defender to move: true when the defender wins the attacker's last piece,
// so that the attacker move just made never wins.
bool att_naked(const PruneSwitches& switches, PruneStats& stats, const Board& b);
// Selfmate, defender (to move) with king and queen: true when the attacker
// move just made fails.
bool sm_has_tfac(const PruneSwitches& switches, PruneStats& stats, const Board& b);
