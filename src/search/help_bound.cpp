// The goal bound.  For each square k that D's king can reach, the squares
// of its area must be taken: the flights by a D piece standing there or by
// an M attack, k itself (for a mate) by an M attack.  A flight that no D
// piece can reach in the moves the king leaves over must be attacked; so
// must every flight D cannot afford to block, the cheapest blocks taken
// first.  Then M's pieces must cover that many squares of the area:
//   - a piece that does not move covers what it attacks from its square;
//   - a piece given c moves covers at most what it can attack within c
//     moves, and at most as many squares of a king's area as its figure
//     ever attacks from one square (its capacity: a queen 6 of the 9, a
//     knight 2), since it ends on one square;
//   - a figure (not a pawn) given one move is followed to each square it
//     can end on, and covers at most the best of those.  That costs more;
//     it is done where the knapsack has two moves or more to share and in
//     stalemates (in the mates with one move left it cost more time than
//     it saved on the long help bench);
// and the moves given to the pieces add up to at most m.  A covering
// counted square by square is never smaller than the true one, so when no
// way of sharing m moves covers enough, k is out of reach.
//
// A stalemate also needs every D pawn without a push.  A pawn that can
// push now and that no pin to the king on k can hold (it stands off k's
// rank and diagonals: pinned along its file a pawn still pushes) must be
// blocked, captured or moved, and each move does that for one such pawn at
// most: it fills one square, which is in front of one pawn, or takes one
// piece; a king move does it only with its last step, onto k, and the
// pawn k stands in front of is not counted.  So D's king moves and those
// pawns together need no more moves than both sides have.  What only D's
// own moves can do for its men is counted in search/stale_bound.
//
// Castling moves king and rook in one move, where the count gives the
// king two moves and the rook one: a side that may still castle gets two
// moves more.  A bound this loose in the rest is cheap: a few set
// operations per square k and a small knapsack over M's pieces.
#include "search/help_bound.h"

#include <algorithm>
#include <bit>

#include "board/board_bits.h"
#include "board/tables.h"
#include "search/goal_distance.h"
#include "search/stale_bound.h"

namespace {

constexpr int U_KING = F_KING;
constexpr int CASTLING_SLACK = 2;
// The knapsack shares at most this many moves; more moves reach every
// square any piece can ever reach (GOAL_LEVELS - 1).
constexpr int MAX_SHARE = GOAL_LEVELS - 1;

constexpr Bits64 bit(int s) { return Bits64(1) << s; }

// Capacity of a unit: the most squares of one king's area (the king's
// square and its flights) it attacks from a square it may stand on in the
// goal (not k, and for a king not beside k).
constexpr int area_capacity(int u) {
    int best = 0;
    for (int k = 0; k < 64; ++k) {
        const Bits64 area = goal_attacks[U_KING][k] | bit(k);
        for (int e = 0; e < 64; ++e) {
            if (e == k || (u == U_KING && (area & bit(e)))) continue;
            best = std::max(best, bit_count64(goal_attacks[u][e] & area));
        }
    }
    return best;
}
constexpr int capacity[GOAL_UNITS] = {area_capacity(0),           area_capacity(F_KNIGHT),
                                      area_capacity(F_BISHOP),    area_capacity(F_ROOK),
                                      area_capacity(F_QUEEN),     area_capacity(F_KING),
                                      area_capacity(U_BLACK_PAWN)};
constexpr int promoted_capacity =
    std::max({capacity[F_KNIGHT], capacity[F_BISHOP], capacity[F_ROOK], capacity[F_QUEEN]});
static_assert(capacity[F_QUEEN] == 6 && capacity[F_KNIGHT] == 2 && capacity[F_KING] == 3);
static_assert(capacity[0] == 2 && capacity[F_ROOK] == 4 && capacity[F_BISHOP] == 3);

// The fewest moves a pawn of unit u on s needs to promote (GOAL_FAR for
// any other unit).
constexpr int promotion_steps_of(int u, int s) {
    if (u != 0 && u != U_BLACK_PAWN) return GOAL_FAR;
    const int last = u == 0 ? 56 : 0;
    int best = GOAL_FAR;
    for (int x = 0; x < 8; ++x) best = std::min(best, goal_occ(u, s, last + x));
    return best;
}
struct PromotionSteps {
    uint8_t steps[2][64];  // [0] white pawns, [1] black
};
constexpr PromotionSteps make_promotion_steps() {
    PromotionSteps r{};
    for (int s = 0; s < 64; ++s) {
        r.steps[0][s] = uint8_t(promotion_steps_of(0, s));
        r.steps[1][s] = uint8_t(promotion_steps_of(U_BLACK_PAWN, s));
    }
    return r;
}
constexpr PromotionSteps promotion = make_promotion_steps();
static_assert(promotion.steps[0][8] == 5 && promotion.steps[1][8] == 1 &&
              promotion.steps[0][0] == GOAL_FAR);

int promotion_steps(int u, int s) {
    return u == 0 ? promotion.steps[0][s] : u == U_BLACK_PAWN ? promotion.steps[1][s] : GOAL_FAR;
}

struct Piece {
    int unit, square, promotes;  // promotes: moves to promote, or GOAL_FAR
};

// One side's pieces as the bound sees them.
struct Side {
    Piece piece[16];
    int count = 0;
    int king = -1;
};

Side read_side(const Board& b, int c) {
    Side side;
    for (int idx = c * 16; idx < c * 16 + b.max_piece[c]; ++idx) {
        const int P = b.piece[idx];
        if (P < 0) continue;
        const Field& f = b.b_f[P];
        const int u = goal_unit(f.f_f, c);
        if (u == U_KING) side.king = f.pos64;
        side.piece[side.count++] = {u, f.pos64, promotion_steps(u, f.pos64)};
    }
    return side;
}

int level(int c) { return std::min(c, GOAL_LEVELS - 1); }

// The most squares of `area` that piece x covers in the goal with c moves
// of its own, k being the D king's square; one_move: follow a figure's
// single move to each square it can end on.
int covers(const Piece& x, int c, Bits64 area, int k, bool one_move) {
    if (c == 0) {
        const bool must_leave =
            x.square == k || (x.unit == U_KING && goal_attacks[U_KING][k] & bit(x.square));
        return must_leave ? 0 : bit_count64(goal_attacks[x.unit][x.square] & area);
    }
    if (x.unit == 0 || x.unit == U_BLACK_PAWN || c > 1 || !one_move) {
        const int cap =
            c >= x.promotes ? std::max(capacity[x.unit], promoted_capacity) : capacity[x.unit];
        return std::min(cap, bit_count64(goal_att_within[x.unit][x.square][level(c)] & area));
    }
    // A figure ends on one square it reaches within c moves: the best of
    // those from which it attacks a square of the area (its attacks are
    // symmetric: it attacks t from e when it would attack e from t).
    Bits64 from = 0;
    for (Bits64 a = area; a; a &= a - 1) from |= goal_attacks[x.unit][std::countr_zero(a)];
    Bits64 ends = goal_occ_within[x.unit][x.square][level(c)] & from & ~bit(k);
    if (x.unit == U_KING) ends &= ~goal_attacks[U_KING][k];
    int best = 0;
    for (; ends; ends &= ends - 1)
        best = std::max(best, bit_count64(goal_attacks[x.unit][std::countr_zero(ends)] & area));
    return best;
}

// Can M's pieces, sharing `moves` moves, cover `need` squares of `area`?
bool coverable(const Side& mater, Bits64 area, int need, int moves, int k, bool one_move) {
    const int budget = std::min(moves, MAX_SHARE);
    int upper = 0;
    for (int i = 0; i < mater.count; ++i) upper += covers(mater.piece[i], budget, area, k, false);
    if (upper < need) return false;
    // best[j]: the most squares covered with j moves shared so far.
    int best[MAX_SHARE + 1] = {};
    for (int i = 0; i < mater.count; ++i) {
        const Piece& x = mater.piece[i];
        if (!(goal_att_within[x.unit][x.square][budget] & area)) continue;  // covers nothing
        int cov[MAX_SHARE + 1];
        for (int c = 0; c <= budget; ++c) {
            cov[c] = covers(x, c, area, k, one_move);
            if (c > 0) cov[c] = std::max(cov[c], cov[c - 1]);
        }
        for (int j = budget; j >= 0; --j) {
            int most = best[j] + cov[0];
            for (int c = 1; c <= j; ++c) most = std::max(most, best[j - c] + cov[c]);
            best[j] = most;
        }
        if (best[budget] >= need) return true;
    }
    return false;
}

// How many of the squares in `open` D can block with `moves` moves, the
// cheapest first; reach[c] holds the squares D's pieces reach within c.
int blocks_affordable(Bits64 open, const Bits64* reach, int moves) {
    int blocks = 0;
    for (int c = 1; c <= level(moves) && moves >= c; ++c) {
        const int n = bit_count64(open & reach[c] & ~reach[c - 1]);
        const int take = std::min(n, moves / c);
        blocks += take;
        moves -= take * c;
        if (take < n) break;
    }
    return blocks;
}

}  // namespace

bool goal_out_of_reach(const Board& b, int mater, int m, int d, bool mate_goal) {
    const int sufferer = mater ^ 1;
    if (b.b_castle[mater]) m += CASTLING_SLACK;
    if (b.b_castle[sufferer]) d += CASTLING_SLACK;
    // The king squares a stalemate's counts of D's men leave, before the rest.
    const Bits64 kings =
        mate_goal ? goal_occ_within[U_KING][b.b_f[king_field(b, sufferer)].pos64][level(d)]
                  : stale_king_squares(b, mater, m, d);
    if (!kings) return true;
    const Side att = read_side(b, mater), def = read_side(b, sufferer);
    const int mm = level(m);

    // D's blocks within c moves, M's attacks within m (for the check,
    // without the king).
    Bits64 block_reach[GOAL_LEVELS] = {};
    for (int i = 0; i < def.count; ++i) {
        const Piece& y = def.piece[i];
        if (y.unit == U_KING) continue;
        for (int c = 0; c < GOAL_LEVELS; ++c)
            block_reach[c] |= goal_occ_within[y.unit][y.square][c];
    }
    Bits64 attack_reach = 0, check_reach = 0;
    for (int i = 0; i < att.count; ++i) {
        const Piece& x = att.piece[i];
        attack_reach |= goal_att_within[x.unit][x.square][mm];
        if (x.unit != U_KING) check_reach |= goal_att_within[x.unit][x.square][mm];
    }

    const int k0 = def.king;
    for (Bits64 ks = kings; ks; ks &= ks - 1) {
        const int k = std::countr_zero(ks);
        if (mate_goal && !(check_reach & bit(k))) continue;
        const int walk = goal_occ(U_KING, k0, k);
        const int spare = d - walk;  // D moves left for blocks
        const Bits64 flights = goal_attacks[U_KING][k];
        const Bits64 blockable = flights & block_reach[level(spare)];
        const Bits64 must = (flights & ~blockable) | (mate_goal ? bit(k) : 0);
        if (must & ~attack_reach) continue;
        const Bits64 open = blockable & ~block_reach[0];
        const int need =
            bit_count64(must) + bit_count64(open) - blocks_affordable(open, block_reach, spare);
        if (need <= 0 || coverable(att, must | open, need, m, k, m >= 2 || !mate_goal))
            return false;
    }
    return true;
}
