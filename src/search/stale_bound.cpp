// The stale bound: the figures and pawns of the stalemated side that only
// its own moves can stop (see stale_bound.h for the argument).
#include "search/stale_bound.h"

#include <bit>

#include "board/board_bits.h"
#include "board/tables.h"

namespace {

constexpr Bits64 bit(int s) { return Bits64(1) << s; }

constexpr Bits64 rank_of(int s) { return Bits64(0xff) << (s & 56); }

// The lines through k from which a pin holds a figure fig: those it does
// not move along (a knight moves along none).
Bits64 holding_lines(int fig, int k) {
    switch (fig) {
        case F_KNIGHT: return goal_attacks[F_QUEEN][k];
        case F_BISHOP: return goal_attacks[F_ROOK][k];
        case F_ROOK: return goal_attacks[F_BISHOP][k];
        default: return 0;  // a queen moves along every line
    }
}

// The squares a figure on s steps to first: a knight's targets, the
// neighbours a line piece moves to.
Bits64 first_steps(int fig, int s) {
    return fig == F_KNIGHT ? goal_attacks[F_KNIGHT][s]
                           : goal_attacks[fig][s] & goal_attacks[F_KING][s];
}

}  // namespace

Bits64 unpinnable_pushers(Bits64 pushers, int k, int sufferer) {
    const Bits64 behind_k =
        sufferer == C_WHITE ? (k >= 8 ? bit(k - 8) : 0) : (k < 56 ? bit(k + 8) : 0);
    return pushers & ~(goal_attacks[F_BISHOP][k] | rank_of(k) | behind_k);
}

void stale_needs_read(StaleNeeds& needs, const Board& b, int mater, int m) {
    const int sufferer = mater ^ 1;
    const int level = m < GOAL_LEVELS - 1 ? m : GOAL_LEVELS - 1;
    Bits64 m_stands = 0, d_holds = 0;  // squares M can stand on within m; D's men now
    for (int idx = mater * 16; idx < mater * 16 + b.max_piece[mater]; ++idx) {
        const int P = b.piece[idx];
        if (P < 0) continue;
        const Field& f = b.b_f[P];
        m_stands |= goal_occ_within[goal_unit(f.f_f, mater)][f.pos64][level];
    }
    for (int idx = sufferer * 16; idx < sufferer * 16 + b.max_piece[sufferer]; ++idx)
        if (b.piece[idx] >= 0) d_holds |= bit(b.b_f[b.piece[idx]].pos64);
    needs.sufferer = sufferer;
    needs.figures = 0;
    needs.pushers = needs.far_pushers = 0;
    for (int idx = sufferer * 16; idx < sufferer * 16 + b.max_piece[sufferer]; ++idx) {
        const int P = b.piece[idx];
        if (P < 0) continue;
        const Field& f = b.b_f[P];
        const int s = f.pos64;
        if (f.f_f == F_PAWN) {
            // A pawn that may be taken e.p. is captured from beside it.
            const Field& front = b.b_f[P + pawn_fwd[sufferer]];
            if (front.f_c != C_EMPTY) continue;
            needs.pushers |= bit(s);
            if (P != b.b_ep && !(m_stands & (bit(s) | bit(front.pos64))))
                needs.far_pushers |= bit(s);
            continue;
        }
        if (f.f_f == F_KING || (m_stands & bit(s))) continue;  // M may capture a figure there
        const Bits64 open = first_steps(f.f_f, s) & ~d_holds;
        if (!open) continue;  // stuck now, and stays so unless D moves
        needs.square[needs.figures] = int8_t(s);
        needs.fig[needs.figures] = int8_t(f.f_f);
        needs.open[needs.figures] = open;
        ++needs.figures;
    }
}

bool stale_needs_exceed(const StaleNeeds& needs, int k, int walk, int m, int d) {
    const int spare = d - walk;  // D's moves that are not king moves
    if (spare < 0) return true;
    if (walk + bit_count64(unpinnable_pushers(needs.pushers, k, needs.sufferer)) > m + d)
        return true;
    // Every such pawn takes one of D's moves that are no king moves.
    const Bits64 pawns = unpinnable_pushers(needs.far_pushers, k, needs.sufferer);
    if (bit_count64(pawns) > spare) return true;
    int must_move = 0;
    for (int i = 0; i < needs.figures; ++i) {
        const int s = needs.square[i];
        if (s == k) {
            ++must_move;  // the king ends on its square
            continue;
        }
        if (holding_lines(needs.fig[i], k) & bit(s)) continue;  // a pin may hold it
        if (bit_count64(needs.open[i] & ~bit(k)) > spare) ++must_move;
    }
    return must_move > spare;
}

Bits64 stale_king_squares(const Board& b, int mater, int m, int d) {
    StaleNeeds needs;
    stale_needs_read(needs, b, mater, m);
    const int k0 = b.b_f[king_field(b, mater ^ 1)].pos64;
    Bits64 kings = 0;
    for (Bits64 ks = goal_occ_within[F_KING][k0][d < GOAL_LEVELS - 1 ? d : GOAL_LEVELS - 1]; ks;
         ks &= ks - 1) {
        const int k = std::countr_zero(ks);
        if (!stale_needs_exceed(needs, k, goal_occ(F_KING, k0, k), m, d)) kings |= bit(k);
    }
    return kings;
}
