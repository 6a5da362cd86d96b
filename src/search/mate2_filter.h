// Mate-in-2 filter: before each attacker move of a depth-2 direct mate,
// decides whether the move can start a mate in 2 at all.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/movelist.h"

// The pair of piece sets a do_ana frame hands to the filter.
struct M2Masks {
    uint32_t m2_cand_pieces;  // attacker pieces whose moves may be candidates
    uint32_t m2_always;       // attacker pieces whose moves are always executed
};

constexpr int M2_EXECUTE = 0;  // m2_cand: try the move; otherwise a reason code

// Starts the filter for one iteration; at most one filter is active.
void m2_enter(const Board& b, const Movelist& att, M2Masks& masks);
// Ends the active filter (no effect when none is active).
void m2_leave();
// M2_EXECUTE, or the reason code (RC_M2_PIECE / RC_M2_MOVE) of a rejection.
int m2_cand(const Board& b, const Move& w, M2Masks& masks);
