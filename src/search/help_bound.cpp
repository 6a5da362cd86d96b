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
#include <cstring>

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

// Capacity of a unit: the most squares of one king's area (the king's
// square and its flights) it attacks from a square it may stand on in the
// goal (not k, and for a king not beside k).
constexpr int area_capacity(int u) {
    int best = 0;
    for (int k = 0; k < 64; ++k) {
        const Bits64 area = goal_attacks[U_KING][k] | square_bit(k);
        for (int e = 0; e < 64; ++e) {
            if (e == k || (u == U_KING && (area & square_bit(e)))) continue;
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
        int promotes = GOAL_FAR;
        if (f.f_f == F_PAWN) promotes = promotion.steps[c][f.pos64];
        side.piece[side.count++] = {u, f.pos64, promotes};
    }
    return side;
}

// An M piece as the knapsack sees it, for the moves shared at the node.
struct Coverer {
    int unit, square;
    Bits64 within[MAX_SHARE + 1];  // the squares it can attack within c moves
    int cap[MAX_SHARE + 1];        // the most squares of an area it covers with c moves
};

// M's pieces that can attack some square of `zone` within `budget` moves
// (the others cover nothing wherever D's king ends).
int read_coverers(const Side& mater, int budget, Bits64 zone, Coverer* out) {
    int n = 0;
    for (int i = 0; i < mater.count; ++i) {
        const Piece& x = mater.piece[i];
        const auto& within = goal_att_within[x.unit][x.square];
        if (!(within[budget] & zone)) continue;
        Coverer& y = out[n++];
        y.unit = x.unit;
        y.square = x.square;
        for (int c = 0; c <= budget; ++c) {
            y.within[c] = within[c];
            y.cap[c] =
                c >= x.promotes ? std::max(capacity[x.unit], promoted_capacity) : capacity[x.unit];
        }
    }
    return n;
}

// The most squares of `area` that piece x covers in the goal with c moves
// of its own, k being the D king's square; one_move: follow a figure's
// single move to each square it can end on.
int covers(const Coverer& x, int c, Bits64 area, int k, bool one_move) {
    if (c == 0) {
        const bool must_leave =
            x.square == k || (x.unit == U_KING && goal_attacks[U_KING][k] & square_bit(x.square));
        return must_leave ? 0 : bit_count64(goal_attacks[x.unit][x.square] & area);
    }
    if (x.unit == 0 || x.unit == U_BLACK_PAWN || c > 1 || !one_move)
        return std::min(x.cap[c], bit_count64(x.within[c] & area));
    // A figure ends on one square it reaches within c moves: the best of
    // those from which it attacks a square of the area (its attacks are
    // symmetric: it attacks t from e when it would attack e from t).
    Bits64 from = 0;
    for (Bits64 a = area; a; a &= a - 1) from |= goal_attacks[x.unit][std::countr_zero(a)];
    Bits64 ends = goal_occ_within[x.unit][x.square][goal_level(c)] & from & ~square_bit(k);
    if (x.unit == U_KING) ends &= ~goal_attacks[U_KING][k];
    int best = 0;
    for (; ends; ends &= ends - 1)
        best = std::max(best, bit_count64(goal_attacks[x.unit][std::countr_zero(ends)] & area));
    return best;
}

// Can the n pieces x, sharing `budget` moves, cover `need` squares of
// `area`?  First without sharing: each piece covers what it covers
// standing still, and at most `budget` of them gain by moving, each at
// most what it gains with all the moves.  Only where that leaves enough
// are the moves shared out, among the pieces that gain.
bool coverable(const Coverer* x, int n, Bits64 area, int need, int budget, int k, bool one_move) {
    int gainer[16], still[16], most[16];
    int base = 0, gainers = 0;
    int top[MAX_SHARE] = {};  // the largest gains, the largest first
    for (int i = 0; i < n; ++i) {
        if (!(x[i].within[budget] & area)) continue;  // covers nothing
        const int c0 = covers(x[i], 0, area, k, one_move);
        const int cb = std::max(c0, covers(x[i], budget, area, k, false));
        base += c0;
        if (cb == c0) continue;
        gainer[gainers] = i;
        still[gainers] = c0;
        most[gainers++] = cb;
        for (int t = 0, gain = cb - c0; t < budget && gain; ++t)
            if (gain > top[t]) std::swap(gain, top[t]);
    }
    if (base >= need) return true;
    int bound = base;
    for (int t = 0; t < budget; ++t) bound += top[t];
    if (bound < need) return false;
    // best[j]: the most squares covered with j moves shared so far.
    int best[MAX_SHARE + 1];
    for (int& v : best) v = base;
    for (int g = 0; g < gainers; ++g) {
        const Coverer& y = x[gainer[g]];
        int gain[MAX_SHARE + 1];  // over standing still, with c moves
        gain[0] = 0;
        for (int c = 1; c <= budget; ++c) {
            // With two moves or more, or not followed move by move, the
            // piece covers what it covers with all the moves.
            const int cov =
                c == budget && (c > 1 || !one_move) ? most[g] : covers(y, c, area, k, one_move);
            gain[c] = std::max(gain[c - 1], cov - still[g]);
        }
        for (int j = budget; j >= 1; --j) {
            int top_j = best[j];
            for (int c = 1; c <= j; ++c) top_j = std::max(top_j, best[j - c] + gain[c]);
            best[j] = top_j;
        }
        if (best[budget] >= need) return true;
    }
    return false;
}

// How many of the squares in `open` D can block with `moves` moves, the
// cheapest first; reach[c] holds the squares D's pieces reach within c.
int blocks_affordable(Bits64 open, const Bits64* reach, int moves) {
    int blocks = 0;
    for (int c = 1; c <= goal_level(moves) && moves >= c; ++c) {
        const int n = bit_count64(open & reach[c] & ~reach[c - 1]);
        const int take = std::min(n, moves / c);
        blocks += take;
        moves -= take * c;
        if (take < n) break;
    }
    return blocks;
}

}  // namespace

bool goal_out_of_reach(const Board& b, int mater, int m, int d, bool mate_goal, StaleGauge* gauge) {
    const int sufferer = mater ^ 1;
    // The king squares a stalemate's counts of D's men leave, before the
    // rest.  With a gauge, the figures of D that must be captured are
    // counted only where it asks, and where it measures, it learns whether
    // they proved the position: the squares only they ruled out (`weak`)
    // are read too, until one of them is left by everything else.
    const StaleGauge::Ask ask = mate_goal || !gauge ? StaleGauge::Ask::COUNT : gauge->ask(m, d);
    const bool captures = ask != StaleGauge::Ask::NONE;
    const bool gauged = ask == StaleGauge::Ask::MEASURE;
    const int m0 = m, d0 = d;
    if (b.b_castle[mater]) m += CASTLING_SLACK;
    if (b.b_castle[sufferer]) d += CASTLING_SLACK;
    StaleNeeds needs;
    Bits64 weak = 0;
    const Bits64 kings =
        mate_goal ? goal_occ_within[U_KING][b.b_f[king_field(b, sufferer)].pos64][goal_level(d)]
                  : stale_king_squares(needs, b, mater, m, d, captures, &weak);
    bool weak_left = false;  // a square only the captures ruled out is left by all else
    const Bits64 asked = gauged ? weak : kings;
    if (!asked) return true;
    const Side att = read_side(b, mater), def = read_side(b, sufferer);
    const int dd = goal_level(d);

    // D's blocks within c moves (no block needs more than d).
    Bits64 block_reach[GOAL_LEVELS] = {};
    for (int i = 0; i < def.count; ++i) {
        const Piece& y = def.piece[i];
        if (y.unit == U_KING) continue;
        for (int c = 0; c <= dd; ++c) block_reach[c] |= goal_occ_within[y.unit][y.square][c];
    }

    // The king's squares and their areas make the zone; M's pieces that
    // attack none of it within m moves play no part.  M's attacks in the
    // zone within m, for the check without the king.
    const int k0 = def.king;
    const Bits64 zone = dd + 1 < GOAL_LEVELS ? goal_occ_within[U_KING][k0][dd + 1] : ~Bits64(0);
    const int budget = std::min(m, MAX_SHARE);
    Coverer coverer[16];
    const int coverers = read_coverers(att, budget, zone, coverer);
    Bits64 attack_reach = 0, check_reach = 0;
    for (int i = 0; i < coverers; ++i) {
        attack_reach |= coverer[i].within[budget];
        if (coverer[i].unit != U_KING) check_reach |= coverer[i].within[budget];
    }

    for (Bits64 ks = mate_goal ? kings & check_reach : asked; ks; ks &= ks - 1) {
        const int k = std::countr_zero(ks);
        const int walk = goal_occ(U_KING, k0, k);
        const int spare = d - walk;  // D moves left for blocks
        const Bits64 flights = goal_attacks[U_KING][k];
        const Bits64 blockable = flights & block_reach[goal_level(spare)];
        const Bits64 must = (flights & ~blockable) | (mate_goal ? square_bit(k) : 0);
        if (must & ~attack_reach) continue;
        const Bits64 open = blockable & ~block_reach[0];
        const int need =
            bit_count64(must) + bit_count64(open) - blocks_affordable(open, block_reach, spare);
        if (need > 0 &&
            !coverable(coverer, coverers, must | open, need, budget, k, m >= 2 || !mate_goal))
            continue;
        if (gauged && !(kings & square_bit(k))) {
            weak_left = true;
            continue;
        }
        if (gauged && needs.figures > 0) gauge->asked(m0, d0, false);
        return false;
    }
    if (gauged && needs.figures > 0) gauge->asked(m0, d0, weak_left);
    return true;
}

bool goal_out_of_reach(HelpBoundCache& cache, const Board& b, int mater, int m, int d,
                       bool mate_goal, StaleGauge* gauge) {
    constexpr size_t SLOTS = size_t(1) << HelpBoundCache::BITS;
    if (!cache.slots) {
        cache.slots = static_cast<HelpBoundCache::Slot*>(std::calloc(SLOTS, sizeof *cache.slots));
        if (!cache.slots) return goal_out_of_reach(b, mater, m, d, mate_goal, gauge);
    }
    uint64_t w[4];
    std::memcpy(w, b.b_packed, sizeof w);
    // Budgets above 15 are not asked; the tag leaves them to the bound.
    if (m > 15 || d > 15) return goal_out_of_reach(b, mater, m, d, mate_goal, gauge);
    const uint32_t tag = 1u | uint32_t(m) << 1 | uint32_t(d) << 5 | uint32_t(mater) << 9 |
                         uint32_t(mate_goal) << 10 | uint32_t(b.b_castle[0] != 0) << 11 |
                         uint32_t(b.b_castle[1] != 0) << 12 | uint32_t(b.b_ep + 1) << 14;
    const uint64_t h =
        (w[0] ^ std::rotl(w[1], 17) ^ std::rotl(w[2], 31) ^ std::rotl(w[3], 47) ^ tag) *
        0x9e3779b97f4a7c15ull;
    HelpBoundCache::Slot& slot = cache.slots[h >> (64 - HelpBoundCache::BITS)];
    constexpr uint32_t OUT = 1u << 13;
    if ((slot.tag & ~OUT) == tag && std::memcmp(slot.pieces, w, sizeof w) == 0)
        return slot.tag & OUT;
    const bool out = goal_out_of_reach(b, mater, m, d, mate_goal, gauge);
    std::memcpy(slot.pieces, w, sizeof w);
    slot.tag = tag | (out ? OUT : 0);
    return out;
}
