// Mate-in-2 filter: before each attacker move of a depth-2 direct mate,
// decides whether the move can start a mate in 2 at all.
#pragma once
#include <cstdint>
#include "board/board.h"
#include "movegen/movelist.h"
#include "prune/prune_state.h"

// The pair of piece sets a do_ana frame hands to the filter.
struct M2Masks {
    uint32_t m2_cand_pieces;  // attacker pieces whose moves may be candidates
    uint32_t m2_always;       // attacker pieces whose moves are always executed
};

// A vacate list takes at most eight squares (the vacated field and the rest
// of the line) from each of 16 pieces attacking the vacated field and two
// from the pawn behind it; a move list at most the 27 squares of a queen.
// The pool holds both lists of every piece, all lists of one position.
constexpr int M2_VACATE_MAX = 16 * 8 + 2;
constexpr int M2_MOVE_MAX = 27;
constexpr int M2_POOL_SIZE = 16 * (M2_VACATE_MAX + M2_MOVE_MAX);
constexpr int M2_NO_PIECE = 255;

// The state of the active filter: the position it was built for, its
// coverage lists and their pool.  It lives in the search context.
struct M2State {
    M2Masks* owner = nullptr;
    const Movelist* att = nullptr;
    bool built = false;
    int a = 0, d = 1;  // attacker and defender colours
    uint32_t cand_pieces = 0, always = 0;
    int D = -1, F = -1;
    unsigned fmask = 0;
    bool roomy = false;
    int fpiece = M2_NO_PIECE;
    uint32_t cover_pieces = 0, free_cover = 0;
    unsigned cover_sq = 0;
    int line_fig = F_NONE;
    uint32_t att_pieces = 0;
    uint32_t list_built[2] = {0, 0};
    int ls_piece = M2_NO_PIECE;
    unsigned ls_mask = 0;
    int lf_piece = M2_NO_PIECE;
    unsigned lf_mask = 0;
    uint16_t pool[M2_POOL_SIZE];
    int pool_n = 0;
    int16_t start[2][32];
    int16_t count[2][32];
    uint16_t joined[2][32];  // all squares of a built list: no mask holds more
};

constexpr int M2_EXECUTE = 0;  // m2_cand: try the move; otherwise a reason code

// Starts the filter for one iteration; at most one filter is active.
void m2_enter(M2State& m2, const Board& b, const Movelist& att, M2Masks& masks);
// Ends the active filter (no effect when none is active).
void m2_leave(M2State& m2);
// Before attacker move w of the iteration the filter was entered for:
// M2_EXECUTE, or the reason code (RC_M2_PIECE / RC_M2_MOVE) of a rejection,
// which claims that w fails at depth 2.  The test and the filter's build
// count into stats, the test's work into cost (the search's work counter).
int m2_cand(M2State& m2, PruneStats& stats, double& cost, const Board& b, const Move& w,
            M2Masks& masks);

// The parts of the candidate test, open for tests.  All judge the position
// before the move; fr is the field the moving piece leaves, which counts as
// empty, and so does the defending king's field D (the king will stand on
// F).  between, when given, is the set of squares (bit per pos64) on which
// a line piece does not count.

// Can a piece of figure kind on s cover every square of area around F with
// one more move?
bool m2_piece_cover(M2State& m2, const Board& b, unsigned area, int F, int kind, int s, int D,
                    int fr, const uint64_t* between);
// Can the attacker pawn on s cover every square of area by promoting?
bool m2_promo_cover(M2State& m2, const Board& b, unsigned area, int F, int s, int D, int fr,
                    const uint64_t* between);
// Direction by which a piece of kind and colour could move from `from` to
// `to` on an empty board (pawns: captures, and pushes unless captures_only),
// else -1.
int m2_reaches(int from, int to, int kind, int colour, bool captures_only);
