// Check attributes from the attack sets alone: no move is executed.
#include "movegen/check_attr.h"

#include "board/tables.h"
#include "frame/panic.h"
#include "movegen/move_gen.h"
#include "movegen/screened_line.h"

namespace {

// Walks from `from` in direction D over empty fields (and the field `skip`,
// vacated by the move); true when the walk reaches K.
inline bool reaches(const Field* f, int from, int D, int K, int skip) {
    int p = from;
    while (p == skip || f[p].f_c == C_EMPTY) p += D;
    return p == K;
}

inline bool moves_along(int fig, int w) {
    if (unsigned(w) > 7) return false;
    if (fig == F_BISHOP) return w >= 4;
    if (fig == F_ROOK) return w < 4;
    return fig == F_QUEEN;
}

// Direct check of a bishop, rook or queen (fig) arriving on T, the king on K.
inline unsigned line_check(const Field* f, int F, int T, int K, int fig, bool xrays_king) {
    const int w = dir_of_diff(K - T);
    if (!moves_along(fig, w)) return 0;
    const int v = dir_of_diff(T - F);
    if (w == (v ^ 1)) return 0;  // the king is behind the origin: the line stays shut
    const int D = dir_tab[w];
    if (w == v) {
        // Straight at the king: only taking the one piece between checks.
        if (f[T].f_c > C_BLACK || !xrays_king) return 0;
        return T + D == K ? CK_DIRECT | CK_CONTACT : CK_DIRECT;
    }
    const int q = T + D;
    if (q == K) return CK_DIRECT | CK_CONTACT;
    if (f[q].f_c != C_EMPTY) return 0;
    return reaches(f, q, D, K, -1) ? CK_DIRECT : 0;
}

// An en-passant capture F-T removes the pawn on E: does a line from K
// through E now reach an own line piece?  The capturing pawn, arriving on
// T, closes the file behind E again.
inline unsigned ep_check(const Field* f, int F, int T, int E, int K, int A) {
    const int e = dir_of_diff(E - K);
    if (unsigned(e) > 7) return 0;
    const int D = dir_tab[e];
    int p = K + D;
    while (p == F || p == E || (p != T && f[p].f_c == C_EMPTY)) p += D;
    if (p == T || f[p].f_c != A) return 0;
    const int g = f[p].f_f;
    return (g == F_QUEEN || (g == F_ROOK && e < 4) || (g == F_BISHOP && e >= 4)) ? CK_EP : 0;
}

// The attributes of the moves of one list, one move at a time.  What
// depends only on the origin (its figure, whether it screens the king) is
// computed once for the run of moves of the same piece.
struct CheckAttr {
    const Field* f;
    int A, K;
    uint32_t xk;         // own line pieces looking at K through one piece
    int from = -1;       // origin of the cached values below
    int g = F_NONE;      // figure on `from`
    int line = NO_LINE;  // line on which `from` alone screens K
    bool xrays_king = false;

    CheckAttr(const Board& b)
        : f(b.b_f), A(b.tomove), K(b.piece[(b.tomove ^ 1) * 16 + KING_IDX]),
          xk(b.b_f[K].iatt & (0xFFFFu << (16 * b.tomove))) {}

    [[gnu::always_inline]] unsigned of(const Move& m) {
        const int F = m.m_from;
        const int T = m.m_to;
        if (F != from) {
            from = F;
            g = f[F].f_f;
            if (unsigned(g) > 5) panic("ml_ck_attr: f_f");
            // Discovered check: the piece leaves a line on which it alone
            // screened the king from an own line piece.
            line = xk ? screened_line(f, F, K, xk, g == F_KING) : NO_LINE;
            xrays_king = (f[K].iatt >> f[F].f_idx) & 1;
        }
        const int p = m.m_fig;
        if (g == F_PAWN && p > 4) panic("ml_ck_attr: m_fig");

        unsigned attr = 0;
        // A knight always leaves the screened line; any other piece only
        // when it moves off it.
        if (line != NO_LINE && (g == F_KNIGHT || (dir_of_diff(T - F) >> 1) != (line >> 1)))
            attr |= CK_DISCOVERED;

        switch (g) {
            case F_PAWN:
                if (p == F_PAWN) {
                    if (K == T + pawn_att[A][0] || K == T + pawn_att[A][1]) attr |= CK_DIRECT;
                    if (f[T].f_c == C_EMPTY && (T - F) != pawn_fwd[A] && (T - F) != 2 * pawn_fwd[A])
                        attr |= ep_check(f, F, T, T - pawn_fwd[A], K, A);
                } else if (p == F_KNIGHT) {
                    if (unsigned(dir_of_diff(K - T) - 8) < 8) attr |= CK_DIRECT;
                } else {
                    const int w = dir_of_diff(K - T);
                    if (moves_along(p, w)) {
                        const int D = dir_tab[w];
                        const int q = T + D;
                        if (q == K)
                            attr |= CK_DIRECT | CK_CONTACT;
                        else if ((q == F || f[q].f_c == C_EMPTY) && reaches(f, q + D, D, K, -1))
                            attr |= CK_DIRECT;
                    }
                }
                break;
            case F_KNIGHT:
                if (unsigned(dir_of_diff(K - T) - 8) < 8) attr |= CK_DIRECT;
                break;
            case F_BISHOP:
            case F_ROOK:
            case F_QUEEN: attr |= line_check(f, F, T, K, g, xrays_king); break;
            case F_KING:
                if (T - F == 2 || T - F == -2) {
                    // Castling: the rook lands beside the king's origin and may
                    // check along its rank or file, past the vacated king field.
                    const int R = F + (T - F) / 2;
                    const int r = dir_of_diff(K - R);
                    if (unsigned(r) < 4 && reaches(f, R + dir_tab[r], dir_tab[r], K, F))
                        attr |= CK_DIRECT;
                }
                break;
        }
        return attr;
    }
    uint32_t piece_bit() const { return 1u << f[from].f_idx; }
};

}  // namespace

void ml_ck_attr(const Board& b, Movelist& l) {
    if (l.ml_flags & ML_ATTR_DONE) return;
    CheckAttr ck(b);
    uint32_t ckset = 0;
    for (Move* m = l.ml_first; m; m = m->link) {
        const unsigned attr = ck.of(*m);
        m->m_attr = uint8_t((m->m_attr & ~CK_ANY) | attr);
        if (attr) ckset |= ck.piece_bit();
    }

    l.ml_ckset = ckset;
    if (ckset) {
        // Checking moves first, each group in array order: one pass that
        // appends each move to the tail of its group, chosen by index
        // rather than by a branch on the attribute.
        Move* head[2] = {nullptr, nullptr};  // checking moves, the others
        Move** tail[2] = {&head[0], &head[1]};
        for (Move* m = l.slots; m != l.ml_end; ++m) {
            const int g = (m->m_attr & CK_ANY) == 0;
            *tail[g] = m;
            tail[g] = &m->link;
        }
        *tail[0] = head[1];
        *tail[1] = nullptr;
        l.ml_first = head[0];
    }
    l.ml_flags |= ML_ATTR_DONE;
}

int ml_keep_checks(const Board& b, Movelist& l) {
    CheckAttr ck(b);
    uint32_t ckset = 0;
    Move* w = l.slots;
    for (Move* m = l.slots; m != l.ml_end; ++m) {
        const unsigned attr = ck.of(*m);
        if (!attr) continue;
        ckset |= ck.piece_bit();
        *w = *m;
        w->m_attr = uint8_t((w->m_attr & ~CK_ANY) | attr);
        ++w;
    }
    l.ml_end = w;
    l.ml_ckset = ckset;
    l.ml_flags |= ML_ATTR_DONE;
    ml_relink(l);
    return w != l.slots;
}
