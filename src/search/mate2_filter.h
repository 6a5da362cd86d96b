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

// The parts of the candidate test, open for tests.  All judge the position
// before the move; fr is the field the moving piece leaves, which counts as
// empty, and so does the defending king's field D (the king will stand on
// F).  between, when given, is the set of squares (bit per pos64) on which
// a line piece does not count.

// Can a piece of figure kind on s cover every square of area around F with
// one more move?
bool m2_piece_cover(const Board& b, unsigned area, int F, int kind, int s, int D, int fr,
                    const uint64_t* between);
// Can the attacker pawn on s cover every square of area by promoting?
bool m2_promo_cover(const Board& b, unsigned area, int F, int s, int D, int fr,
                    const uint64_t* between);
// Direction by which a piece of kind and colour could move from `from` to
// `to` on an empty board (pawns: captures, and pushes unless captures_only),
// else -1.
int m2_reaches(int from, int to, int kind, int colour, bool captures_only);
