// Lower bound of a direct mate by an attacker whose only pieces besides the
// king are pawns.
#pragma once
#include "board/board.h"
#include "prune/prune_state.h"

// At least h, at most 63: no mate exists in fewer moves (h when the switch
// is off or the bound does not apply).  debug 0, or 2 traced.
int a2b_bound(const PruneSwitches& switches, PruneStats& stats, const Board& b, int h, int debug);
// The bound as the analysis asks for it at depth g from start depth h: with
// -e bit 4 the first call and every 888th after it are traced (countdown,
// SearchContext::a2b_countdown, counts the calls between).
int a2b_start(int& countdown, const PruneSwitches& switches, PruneStats& stats, const Board& b,
              int g, int h);

// Moves a king needs from s to t.
int king_dist(int s, int t);
// A pawn of colour a can move onto square s in one move.
bool pawn_can_reach(const Board& b, int a, int s);
// The defending king on D can win the attacker's pawn on P (attacker king on A).
bool a2b_pawn_weak(const Board& b, int D, int P, int A);
