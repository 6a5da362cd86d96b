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
Bits64 first_steps(int fig, int s) {
    return fig == F_KNIGHT ? goal_attacks[F_KNIGHT][s]
                           : goal_attacks[fig][s] & goal_attacks[F_KING][s];
}

// The squares from which a pin to k holds a pawn's push: k's rank and
// diagonals (pinned along its file a pawn still pushes), where M has a
// line piece of that kind.
Bits64 pawn_holding_lines(const StaleNeeds& n, int k) {
    return (n.pins_straight ? rank_of(k) : 0) | (n.pins_diagonal ? goal_attacks[F_BISHOP][k] : 0);
}

// The fewest moves of its own that D's pawn on s needs (or one of another
// man of D's ending in front of it) to end without a push, D's king on k
// and `spare` moves of D's beside its king's walk: it stops where it may
// be captured or pinned, or promotes, or where the square in front is k,
// held by D now or reachable by M (no move of D's), or reachable by a
// figure of D's, a promoted pawn among them (one move of that figure at
// least).  Another pawn of D's
// ends in front of it only by a capture there, of a man of M's that M
// could reach, or by a push from the square behind, which it passes only
// if it stands ahead on the same file now: held by D now, that square
// stops the walk no later.  On its way it pushes (a double step from its
// start rank) or captures onto squares M may stand on.  spare + 1 when it
// cannot be done.
int pawn_moves_needed(const StaleNeeds& n, int s, int k, int spare) {
    const bool white = n.sufferer == C_WHITE;
    const int unit = goal_unit(F_PAWN, n.sufferer);
    const Bits64 held = pawn_holding_lines(n, k) | rank_of(white ? 63 : 0) |
                        n.m_stands;  // pinned, promoted or captured there
    const Bits64 blocked = square_bit(k) | n.d_holds | n.m_stands;
    const Bits64 start = rank_of(white ? 8 : 48);
    int best = spare + 1;
    Bits64 at = square_bit(s);
    for (int j = 0; j <= spare && j < best && at; ++j) {
        const Bits64 front = white ? at << 8 : at >> 8;
        if ((at & held) || (front & blocked)) return j;
        if (front & n.d_reach[goal_level(spare - j)]) best = j + 1;
        Bits64 next = front;
        if (j == 0 && (at & start)) next |= white ? front << 8 : front >> 8;
        for (Bits64 q = at; q; q &= q - 1)
            next |= goal_attacks[unit][std::countr_zero(q)] & n.m_stands;
        at = next;
    }
    return best;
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
    Bits64 m_stands = 0, d_holds = 0;         // squares M can stand on within m; D's men now
    bool straight = false, diagonal = false;  // M's line pieces by kind
    for (int idx = mater * 16; idx < mater * 16 + b.max_piece[mater]; ++idx) {
        const int P = b.piece[idx];
        if (P < 0) continue;
        const Field& f = b.b_f[P];
        const Bits64 stands = goal_occ_within[goal_unit(f.f_f, mater)][f.pos64][level];
        m_stands |= stands;
        // A pawn that can promote may become either line piece.
        const bool promotes = f.f_f == F_PAWN && (stands & (rank_of(0) | rank_of(63)));
        straight |= promotes || f.f_f == F_ROOK || f.f_f == F_QUEEN;
        diagonal |= promotes || f.f_f == F_BISHOP || f.f_f == F_QUEEN;
    }
    needs.pins_straight = straight;
    needs.pins_diagonal = diagonal;
    for (int idx = sufferer * 16; idx < sufferer * 16 + b.max_piece[sufferer]; ++idx)
        if (b.piece[idx] >= 0) d_holds |= square_bit(b.b_f[b.piece[idx]].pos64);
    needs.sufferer = sufferer;
    needs.m_stands = m_stands;
    needs.d_holds = d_holds;
    for (Bits64& r : needs.d_reach) r = 0;
    needs.figures = 0;
    needs.pushers = needs.far_pushers = 0;
    for (int idx = sufferer * 16; idx < sufferer * 16 + b.max_piece[sufferer]; ++idx) {
        const int P = b.piece[idx];
        if (P < 0) continue;
        const Field& f = b.b_f[P];
        const int s = f.pos64;
        // A pawn counts where it may go once promoted (it reaches all of
        // its squares within c moves then, the pawn's among them).
        const int unit = goal_unit(f.f_f, sufferer);
        if (f.f_f != F_KING)
            for (int c = 1; c < GOAL_LEVELS; ++c)
                if (f.f_f != F_PAWN || (goal_occ_within[unit][s][c] & (rank_of(0) | rank_of(63))))
                    needs.d_reach[c] |= goal_occ_within[unit][s][c];
        if (f.f_f == F_PAWN) {
            // A pawn that may be taken e.p. is captured from beside it.
            const Field& front = b.b_f[P + pawn_fwd[sufferer]];
            if (front.f_c != C_EMPTY) continue;
            needs.pushers |= square_bit(s);
            if (P != b.b_ep && !(m_stands & (square_bit(s) | square_bit(front.pos64))))
                needs.far_pushers |= square_bit(s);
            continue;
        }
        if (f.f_f == F_KING || (m_stands & square_bit(s)))
            continue;  // M may capture a figure there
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
    if (walk + bit_count64(unpinnable_pushers(needs, k)) > m + d) return true;
    // The pawns only D can stop each take moves of D's own, or of its other
    // men ending in front of them: moves of different men, or of one man
    // ending on different squares, so they add up.
    int pawn_moves = 0;
    for (Bits64 p = needs.far_pushers; p; p &= p - 1) {
        // Each with all of D's moves: a man ending in front of one may
        // have made moves another pawn's count holds (a pawn promoting).
        pawn_moves += pawn_moves_needed(needs, std::countr_zero(p), k, spare);
        if (pawn_moves > spare) return true;
    }
    int must_move = 0;
    for (int i = 0; i < needs.figures; ++i) {
        const int s = needs.square[i];
        if (s == k) {
            ++must_move;  // the king ends on its square
            continue;
        }
        if (holding_lines(needs, needs.fig[i], k) & square_bit(s)) continue;  // a pin may hold it
        if (bit_count64(needs.open[i] & ~square_bit(k)) > spare) ++must_move;
    }
    return must_move > spare;
}

Bits64 stale_king_squares(const Board& b, int mater, int m, int d) {
    StaleNeeds needs;
    stale_needs_read(needs, b, mater, m);
    const int k0 = b.b_f[king_field(b, mater ^ 1)].pos64;
    Bits64 kings = 0;
    for (Bits64 ks = goal_occ_within[F_KING][k0][goal_level(d)]; ks; ks &= ks - 1) {
        const int k = std::countr_zero(ks);
        if (!stale_needs_exceed(needs, k, goal_occ(F_KING, k0, k), m, d)) kings |= square_bit(k);
    }
    return kings;
}
