// Bounds for sides reduced to king and at most one piece.
#pragma once
#include "board/board.h"
#include "search/search_context.h"

// Moves a king needs to reach a corner, and to reach the edge.
int corner_dist(int field);
int edge_dist(int field);

// Attacker to move, defender bare, attacker king plus one piece: no
// solution in fewer than the returned moves (64 never; 0 or -1 no bound).
int naked_bound(SearchContext& ctx, const Board& b);
// Defender to move: true when the defender wins the attacker's last piece.
bool att_naked(SearchContext& ctx, const Board& b);
// Selfmate, defender (to move) with king and queen: true when the attacker
// move just made fails.
bool sm_has_tfac(SearchContext& ctx, const Board& b);
