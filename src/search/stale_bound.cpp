// The stale bound: the figures and pawns of the stalemated side that only
// its own moves can stop (see stale_bound.h for the argument).
#include "search/stale_bound.h"

#include <algorithm>
#include <bit>

#include "board/board_bits.h"
#include "board/tables.h"

namespace {

constexpr Bits64 rank_of(int s) { return Bits64(0xff) << (s & 56); }

// The lines through k from which a pin holds a figure fig: those it does
// not move along (a knight moves along none).
// A pin needs a line piece of M of its kind: none of a kind, no such line.
Bits64 holding_lines(const StaleNeeds& n, int fig, int k) {
    const Bits64 straight = n.pins_straight ? goal_attacks[F_ROOK][k] : 0;
    const Bits64 diagonal = n.pins_diagonal ? goal_attacks[F_BISHOP][k] : 0;
    switch (fig) {
        case F_KNIGHT: return straight | diagonal;
        case F_BISHOP: return straight;
        case F_ROOK: return diagonal;
        default: return 0;  // a queen moves along every line
    }
}

// The squares a figure on s steps to first: a knight's targets, the
// neighbours a line piece moves to.
constexpr Bits64 first_steps(int fig, int s) {
    return fig == F_KNIGHT ? goal_attacks[F_KNIGHT][s]
                           : goal_attacks[fig][s] & goal_attacks[F_KING][s];
}

// The squares from which a pin to k holds a pawn's push: k's rank and
// diagonals (pinned along its file a pawn still pushes), where M has a
// line piece of that kind.
Bits64 pawn_holding_lines(const StaleNeeds& n, int k) {
    return (n.pins_straight ? rank_of(k) : 0) | (n.pins_diagonal ? goal_attacks[F_BISHOP][k] : 0);
}

// The squares D's figures stand on within c moves, its pawns that may
// promote within them too, but not the one on s.
Bits64 figure_reach(const StaleNeeds& n, int s, int c) {
    const int level = goal_level(c);
    Bits64 r = n.d_reach[level];
    const int unit = goal_unit(F_PAWN, n.sufferer);
    for (Bits64 p = n.d_promoted[level] & ~square_bit(s); p; p &= p - 1)
        r |= goal_occ_within[unit][std::countr_zero(p)][level];
    return r;
}

// The steps of each figure, as (file, rank) offsets.
struct Step {
    int dx, dy;
};
constexpr Step line_steps[8] = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr Step knight_steps[8] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                  {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};

// The squares from which a file offset dx stays on the board.
constexpr Bits64 files_stepping(int dx) {
    Bits64 files = 0;
    for (int t = 0; t < 64; ++t)
        if ((t & 7) + dx >= 0 && (t & 7) + dx < 8) files |= square_bit(t);
    return files;
}
constexpr Bits64 step_files[5] = {files_stepping(-2), files_stepping(-1), files_stepping(0),
                                  files_stepping(1), files_stepping(2)};
// The squares t whose step st lands on a square of x.
Bits64 stepping_onto(Bits64 x, Step st) {
    const int delta = st.dx + 8 * st.dy;
    return (delta > 0 ? x >> delta : x << -delta) & step_files[st.dx + 2];
}

// n.few_open[fig][c]: the squares from which at most c + 1 first steps of
// fig land on no man of D's now, filled when first asked.
const Bits64* few_open(const StaleNeeds& n, int fig) {
    Bits64* few = n.few_open[fig];
    if (n.few_known & (1u << fig)) return few;
    n.few_known |= 1u << fig;
    const Step* steps = fig == F_KNIGHT ? knight_steps : line_steps;
    const int first = fig == F_BISHOP ? 4 : 0, last = fig == F_ROOK ? 4 : 8;
    Bits64 bit[4] = {};  // the count of first steps not onto D's men, bit by bit
    for (int i = first; i < last; ++i) {
        Bits64 carry = stepping_onto(~n.d_holds, steps[i]);
        for (Bits64& b : bit) {
            const Bits64 next = b & carry;
            b ^= carry;
            carry = next;
        }
    }
    Bits64 at_most = 0;
    for (int v = 0; v <= GOAL_LEVELS; ++v) {
        at_most |= (v & 1 ? bit[0] : ~bit[0]) & (v & 2 ? bit[1] : ~bit[1]) &
                   (v & 4 ? bit[2] : ~bit[2]) & (v & 8 ? bit[3] : ~bit[3]);
        if (v) few[v - 1] = at_most;
    }
    return few;
}

// D's men now, s emptied when the figure on it goes to t.
Bits64 held_around(const StaleNeeds& n, int s, int t) {
    return t == s ? n.d_holds : n.d_holds & ~square_bit(s);
}

// The squares on a rank or file with a square of x, and those on a
// diagonal with one.
constexpr Bits64 rank_lines(Bits64 x) {
    Bits64 ranks = x | x >> 4;
    ranks |= ranks >> 2;
    ranks |= ranks >> 1;
    return (ranks & 0x0101010101010101ull) * 0xff;
}
constexpr Bits64 straight_lines(Bits64 x) {
    Bits64 files = x | x >> 32;
    files |= files >> 16;
    files |= files >> 8;
    return (files & 0xff) * 0x0101010101010101ull | rank_lines(x);
}
// The squares a file offset dx from a square on the board lands on.
constexpr Bits64 files_landing(int dx) {
    Bits64 files = 0;
    for (int t = 0; t < 64; ++t)
        if ((t & 7) - dx >= 0 && (t & 7) - dx < 8) files |= square_bit(t);
    return files;
}
// x and every square any number of diagonal steps (dx, dy) from one of it.
template <int dx, int dy>
constexpr Bits64 diagonal_fill(Bits64 x) {
    constexpr int delta = dx + 8 * dy;
    auto shift = [](Bits64 y, int n) { return delta > 0 ? y << (n * delta) : y >> (-n * delta); };
    x |= shift(x, 1) & files_landing(dx);
    x |= shift(x, 2) & files_landing(2 * dx);
    x |= shift(x, 4) & files_landing(4 * dx);
    return x;
}
constexpr Bits64 diagonal_lines(Bits64 x) {
    return diagonal_fill<1, 1>(x) | diagonal_fill<-1, -1>(x) | diagonal_fill<1, -1>(x) |
           diagonal_fill<-1, 1>(x);
}
static_assert(straight_lines(square_bit(0)) == 0x01010101010101ffull &&
              diagonal_lines(square_bit(0)) == 0x8040201008040201ull &&
              diagonal_lines(square_bit(7) | square_bit(63)) == 0x8142241818244281ull &&
              diagonal_lines(square_bit(9)) == 0x8040201008050205ull);

// The squares k for which D's figure fig on s, with `budget` moves of D's
// besides its king's walk, can end uncaptured and without a move, D's king
// on k: on a square t it reaches within them (not k), pinned to k (k on a
// line through t that holds it; a square of those lines counts for each
// of them) or with every first step from t held by a man of D's, each one
// not there now taking a move of a man that reaches it; k fills one.  The
// set depends on the budget only, so it is kept in `memo` for the next k.
Bits64 stay_kings(const StaleNeeds& n, int fig, int s, int budget, StaleNeeds::Memo& memo) {
    if (budget < 0) return 0;
    const int level = goal_level(budget);
    if (memo.known & (1u << level)) return memo.squares[level];
    const Bits64 ends = goal_occ_within[fig][s][level];
    Bits64 kings = 0;
    if (n.pins_straight && (fig == F_KNIGHT || fig == F_BISHOP)) kings |= straight_lines(ends);
    if (n.pins_diagonal && (fig == F_KNIGHT || fig == F_ROOK)) kings |= diagonal_lines(ends);
    // Only a square with at most one more first step not held now than
    // the moves left once there.
    const Bits64* few = few_open(n, fig);
    const auto& within = goal_occ_within[fig][s];
    Bits64 candidates = within[0] & few[level];
    for (int e = 1; e <= level; ++e)
        candidates |= within[e] & ~within[e - 1] & few[goal_level(budget - e)];
    for (Bits64 ts = candidates; ts; ts &= ts - 1) {
        const int t = std::countr_zero(ts);
        const int left = budget - goal_occ(fig, s, t);
        // Leaving s empties it.
        const Bits64 holes = first_steps(fig, t) & ~held_around(n, s, t);
        const Bits64 unfilled = holes & ~n.d_fills[goal_level(left)];
        const int open = bit_count64(holes);
        if (!unfilled && open <= left)
            kings |= ~square_bit(t);
        else if (open == left + 1 && !unfilled)
            kings |= holes;  // k fills one of them
        else if (open <= left + 1 && !(unfilled & (unfilled - 1)))
            kings |= unfilled;
    }
    memo.known |= uint8_t(1u << level);
    memo.squares[level] = kings;
    return kings;
}

// What a pawn of D's on s that can push needs to end without a push, D's
// king on k and `spare` moves of D's besides its king's walk: `alone`, the
// fewest moves of D's that stop it with no move of M's (its own moves to
// where a pin may hold it, the square in front is k or held by a man now,
// or its promoted figure can stay, or one more of a figure of D's that
// reaches the square in front); `helped`, its own moves before a move of
// M's may stop it (capture it, or its promoted figure, or stand in front
// of it).  spare + 1 for what cannot be done.  On its way it pushes (a
// double step from its start rank) or captures onto squares M may stand
// on.
void pusher_costs(const StaleNeeds& n, int s, int k, int spare, bool ep, int& alone, int& helped) {
    const bool white = n.sufferer == C_WHITE;
    const int unit = goal_unit(F_PAWN, n.sufferer);
    const Bits64 last = rank_of(white ? 63 : 0), start = rank_of(white ? 8 : 48);
    const Bits64 pins = pawn_holding_lines(n, k);
    const Bits64 blocked = square_bit(k) | n.d_holds | n.m_within[0];
    alone = helped = spare + 1;
    if (ep) helped = 0;  // taken e.p. from beside it
    Bits64 at = square_bit(s);
    for (int j = 0; j <= spare && at && (alone > j || helped > j); ++j) {
        const int left = spare - j;
        for (Bits64 q = at & last; q; q &= q - 1) {
            const int p = std::countr_zero(q);
            const Bits64 zone = goal_occ_within[F_QUEEN][p][goal_level(left)] |
                                goal_occ_within[F_KNIGHT][p][goal_level(left)];
            if (zone & n.m_stands) helped = std::min(helped, j);
            for (int fig = F_KNIGHT; fig <= F_QUEEN && alone > j; ++fig)
                if (stay_kings(n, fig, p, left, n.promoted_memo[fig][p & 7]) & square_bit(k))
                    alone = j;
        }
        at &= ~last;
        const Bits64 front = white ? at << 8 : at >> 8;
        if ((at & pins) || (front & blocked)) alone = std::min(alone, j);
        if (((at | front) & n.m_stands)) helped = std::min(helped, j);
        if (j < spare && (front & figure_reach(n, s, left))) alone = std::min(alone, j + 1);
        Bits64 next = front;
        if (j == 0 && (at & start)) next |= white ? front << 8 : front >> 8;
        for (Bits64 q = at; q; q &= q - 1)
            next |= goal_attacks[unit][std::countr_zero(q)] & n.m_stands;
        at = next;
    }
}

}  // namespace

Bits64 unpinnable_pushers(const StaleNeeds& needs, int k) {
    const Bits64 behind_k = needs.sufferer == C_WHITE ? (k >= 8 ? square_bit(k - 8) : 0)
                                                      : (k < 56 ? square_bit(k + 8) : 0);
    return needs.pushers & ~(pawn_holding_lines(needs, k) | behind_k);
}

void stale_needs_read(StaleNeeds& needs, const Board& b, int mater, int m) {
    const int sufferer = mater ^ 1;
    const int level = goal_level(m);
    Bits64 d_holds = 0;                       // D's men now
    bool straight = false, diagonal = false;  // M's line pieces by kind
    for (Bits64& r : needs.m_within) r = 0;
    for (int idx = mater * 16; idx < mater * 16 + b.max_piece[mater]; ++idx) {
        const int P = b.piece[idx];
        if (P < 0) continue;
        const Field& f = b.b_f[P];
        const auto& within = goal_occ_within[goal_unit(f.f_f, mater)][f.pos64];
        for (int c = 0; c < GOAL_LEVELS; ++c) needs.m_within[c] |= within[c];
        const Bits64 stands = within[level];
        // A pawn that can promote may become either line piece.
        const bool promotes = f.f_f == F_PAWN && (stands & (rank_of(0) | rank_of(63)));
        straight |= promotes || f.f_f == F_ROOK || f.f_f == F_QUEEN;
        diagonal |= promotes || f.f_f == F_BISHOP || f.f_f == F_QUEEN;
    }
    needs.pins_straight = straight;
    needs.pins_diagonal = diagonal;
    for (int idx = sufferer * 16; idx < sufferer * 16 + b.max_piece[sufferer]; ++idx)
        if (b.piece[idx] >= 0) d_holds |= square_bit(b.b_f[b.piece[idx]].pos64);
    const Bits64 m_stands = needs.m_within[level];
    needs.sufferer = sufferer;
    needs.m_stands = m_stands;
    needs.d_holds = d_holds;
    for (Bits64& r : needs.d_reach) r = 0;
    for (Bits64& r : needs.d_promoted) r = 0;
    for (Bits64& r : needs.d_fills) r = 0;
    needs.figures = 0;
    needs.far_figures = needs.pushers = 0;
    needs.ep_square = -1;
    needs.few_known = 0;
    for (StaleNeeds::Memo& memo : needs.figure_memo) memo.known = 0;
    for (auto& file : needs.promoted_memo)
        for (StaleNeeds::Memo& memo : file) memo.known = 0;
    for (int idx = sufferer * 16; idx < sufferer * 16 + b.max_piece[sufferer]; ++idx) {
        const int P = b.piece[idx];
        if (P < 0) continue;
        const Field& f = b.b_f[P];
        const int s = f.pos64;
        // A pawn counts where it may go once promoted (it reaches all of
        // its squares within c moves then, the pawn's among them).
        const int unit = goal_unit(f.f_f, sufferer);
        if (f.f_f != F_KING)
            for (int c = 0; c < GOAL_LEVELS; ++c) {
                needs.d_fills[c] |= goal_occ_within[unit][s][c];
                if (f.f_f != F_PAWN)
                    needs.d_reach[c] |= goal_occ_within[unit][s][c];
                else if (goal_occ_within[unit][s][c] & (rank_of(0) | rank_of(63)))
                    needs.d_promoted[c] |= square_bit(s);
            }
        if (f.f_f == F_PAWN) {
            // A pawn that may be taken e.p. is captured from beside it.
            const Field& front = b.b_f[P + pawn_fwd[sufferer]];
            if (front.f_c != C_EMPTY) continue;
            needs.pushers |= square_bit(s);
            if (P == b.b_ep) needs.ep_square = s;
            continue;
        }
        if (f.f_f == F_KING) continue;
        const Bits64 open = first_steps(f.f_f, s) & ~d_holds;
        if (!open) continue;  // stuck now, and stays so unless D moves
        if (!(m_stands & square_bit(s))) needs.far_figures |= square_bit(s);
        needs.square[needs.figures] = int8_t(s);
        needs.fig[needs.figures] = int8_t(f.f_f);
        needs.open[needs.figures] = open;
        ++needs.figures;
    }
}

namespace {

// Whether D's pawns that can push, with `captures` of D's figures taken
// by M (the farthest `reach` moves of M's away), need more than the moves
// left: D's for the pawns it stops alone add up, and M's moves to spare
// go where they save D the most (stale_needs_exceed).
struct PusherCosts {
    int forced = 0;  // pawns only a move of M's can stop
    int total = 0;   // D's moves for them, M's help not yet counted
    int saving[16];  // what a move of M's saves D on a pawn, the most first
    int savings = 0;
};

bool pushers_exceed(const PusherCosts& p, int captures, int reach, int pushers, int walk, int m,
                    int d) {
    const int spare = d - walk;
    if (captures > m || reach > m || walk + pushers + captures > m + d) return true;
    const int helpers = m - captures - p.forced;
    if (helpers < 0) return true;
    int total = p.total;
    for (int i = 0; i < p.savings && i < helpers; ++i) total -= p.saving[i];
    return total > spare;
}

// What D's men need for k: within the moves, out of them only with the
// figures that must be captured counted (where `captures`), or out of
// them without.
enum class StaleVerdict { WITHIN, BY_CAPTURES, EXCEEDS };

StaleVerdict needs_verdict(const StaleNeeds& needs, int k, int walk, int m, int d, bool captures) {
    constexpr StaleVerdict OUT = StaleVerdict::EXCEEDS;
    const int spare = d - walk;  // D's moves that are not king moves
    if (spare < 0) return OUT;
    const Bits64 pushers = unpinnable_pushers(needs, k);
    const int pusher_count = bit_count64(pushers);
    if (walk + pusher_count > m + d) return OUT;
    int must_move = 0;
    for (int i = 0; i < needs.figures; ++i) {
        const int s = needs.square[i];
        if (!(needs.far_figures & square_bit(s))) continue;  // M may capture it there
        if (s == k) {
            ++must_move;  // the king ends on its square
            continue;
        }
        if (holding_lines(needs, needs.fig[i], k) & square_bit(s)) continue;  // a pin may hold it
        if (bit_count64(needs.open[i] & ~square_bit(k)) > spare) ++must_move;
    }
    if (must_move > spare) return OUT;
    // The figures that cannot stay must be captured: a move of M's each,
    // and M must reach the farthest of them.  Where one cannot stay with
    // all of D's moves, it cannot with fewer.  Counted first where asked
    // (where they alone rule k out, the pawns are not read): a square they
    // rule out counts as ruled out by them, whatever the pawns would say.
    int taken = 0, reach = 0;
    for (int i = 0; captures && i < needs.figures; ++i) {
        const int s = needs.square[i], fig = needs.fig[i];
        if (s == k) continue;
        if ((stay_kings(needs, fig, s, d, needs.figure_memo[i]) & square_bit(k)) &&
            (stay_kings(needs, fig, s, spare, needs.figure_memo[i]) & square_bit(k)))
            continue;
        ++taken;
        const Bits64 zone = goal_occ_within[fig][s][goal_level(spare)];
        int c = 1;
        while (c <= goal_level(m) && !(needs.m_within[c] & zone)) ++c;
        reach = std::max(reach, c);
    }
    if (taken > m || reach > m || walk + pusher_count + taken > m + d)
        return StaleVerdict::BY_CAPTURES;
    // Each pusher is stopped by D alone or with a move of M's: the moves
    // of different pawns are their own and a man ending in front of one
    // ends on a square no other needs, so D's add up; M's are captures of
    // different men or moves onto different squares that were empty, none
    // of them a capture of a figure above.  M's moves go where they save
    // D the most.
    PusherCosts costs;
    for (Bits64 p = pushers; p; p &= p - 1) {
        const int s = std::countr_zero(p);
        int alone, helped;
        pusher_costs(needs, s, k, spare, s == needs.ep_square, alone, helped);
        if (alone > spare && helped > spare) return OUT;
        if (alone > spare) {
            ++costs.forced;
            costs.total += helped;
        } else {
            costs.total += alone;
            if (helped < alone) costs.saving[costs.savings++] = alone - helped;
        }
    }
    std::sort(costs.saving, costs.saving + costs.savings, [](int x, int y) { return x > y; });
    // Every count is monotone in the figures M must capture.
    if (pushers_exceed(costs, 0, 0, pusher_count, walk, m, d)) return OUT;
    return taken && pushers_exceed(costs, taken, reach, pusher_count, walk, m, d)
               ? StaleVerdict::BY_CAPTURES
               : StaleVerdict::WITHIN;
}

}  // namespace

bool stale_needs_exceed(const StaleNeeds& needs, int k, int walk, int m, int d, bool captures) {
    return needs_verdict(needs, k, walk, m, d, captures) != StaleVerdict::WITHIN;
}

Bits64 stale_king_squares(StaleNeeds& needs, const Board& b, int mater, int m, int d, bool captures,
                          Bits64* weak) {
    stale_needs_read(needs, b, mater, m);
    const int k0 = b.b_f[king_field(b, mater ^ 1)].pos64;
    Bits64 kings = 0, without = 0;
    for (Bits64 ks = goal_occ_within[F_KING][k0][goal_level(d)]; ks; ks &= ks - 1) {
        const int k = std::countr_zero(ks);
        const StaleVerdict v = needs_verdict(needs, k, goal_occ(F_KING, k0, k), m, d, captures);
        if (v != StaleVerdict::EXCEEDS) without |= square_bit(k);
        if (v == StaleVerdict::WITHIN) kings |= square_bit(k);
    }
    if (weak) *weak = without;
    return kings;
}
