// Check attributes from the attack sets alone: no move is executed.
#include "movegen/check_attr.h"

#include "board/tables.h"
#include "ground/panic.h"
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

// Line directions 0..7 a figure moves along, as bits.
constexpr unsigned line_dirs(int fig) {
    return fig == F_BISHOP ? 0xF0u : fig == F_ROOK ? 0x0Fu : fig == F_QUEEN ? 0xFFu : 0u;
}
// Bit w of `dirs` for a direction number w of dir_of_diff (-1: none).
inline bool along(unsigned dirs, int w) { return (dirs >> (w & 15)) & 1; }

// Direct check of a bishop, rook or queen (moving along `dirs`) arriving
// on T, the king on K.
inline unsigned line_check(const Field* f, int F, int T, int K, unsigned dirs, bool xrays_king) {
    const int w = dir_of_diff(K - T);
    if (!along(dirs, w)) return 0;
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

// The attributes of the moves of a list, taken in runs of moves of one
// piece: what depends only on the origin (its figure, whether it screens
// the king) is looked up once per run, and each figure has its own loop.
// A Walk gives the first move, the next one, and takes each move with its
// attributes.
struct CheckAttr {
    const Field* f;
    int A, K;
    uint32_t xk;  // own line pieces looking at K through one piece

    explicit CheckAttr(const Board& b)
        : f(b.b_f), A(b.tomove), K(king_field(b, b.tomove ^ 1)),
          xk(b.b_f[K].iatt & side_mask(b.tomove)) {}

    // The moves from m on that leave F, each given its attributes from
    // `direct` and, when F screens K on `line`, the discovered check.  A
    // knight always leaves the screened line; any other piece only when it
    // moves off it.  Returns the first move of the next run; `any` collects
    // the attributes.
    template <class Walk, class Direct>
    [[gnu::always_inline]] Move* run(Walk& w, Move* m, int F, int g, int line, unsigned& any,
                                     Direct direct) const {
        if (line == NO_LINE) {
            do {
                const unsigned a = direct(*m);
                any |= a;
                Move* next = w.next(m);
                w.put(m, a);
                m = next;
            } while (m && m->m_from == F);
        } else {
            do {
                unsigned a = direct(*m);
                if (g == F_KNIGHT || (dir_of_diff(m->m_to - F) >> 1) != (line >> 1))
                    a |= CK_DISCOVERED;
                any |= a;
                Move* next = w.next(m);
                w.put(m, a);
                m = next;
            } while (m && m->m_from == F);
        }
        return m;
    }

    // Marks every move the walk gives; returns the pieces with a checking
    // move.
    template <class Walk>
    [[gnu::always_inline]] uint32_t mark(Walk& w) const {
        uint32_t ckset = 0;
        for (Move* m = w.first(); m;) {
            const int F = m->m_from;
            const int g = f[F].f_f;
            if (unsigned(g) > 5) panic("ml_ck_attr: f_f");
            // Discovered check: the piece leaves a line on which it alone
            // screened the king from an own line piece.
            const int line = xk ? screened_line(f, F, K, xk, g == F_KING) : NO_LINE;
            unsigned any = 0;
            switch (g) {
                case F_PAWN:
                    m = run(w, m, F, g, line, any, [=, this](const Move& mv) {
                        const int T = mv.m_to;
                        const int p = mv.m_fig;
                        if (p > 4) panic("ml_ck_attr: m_fig");
                        unsigned a = 0;
                        if (p == F_PAWN) {
                            if (K == T + pawn_att[A][0] || K == T + pawn_att[A][1]) a = CK_DIRECT;
                            if (f[T].f_c == C_EMPTY && (T - F) != pawn_fwd[A] &&
                                (T - F) != 2 * pawn_fwd[A])
                                a |= ep_check(f, F, T, T - pawn_fwd[A], K, A);
                        } else if (p == F_KNIGHT) {
                            if (unsigned(dir_of_diff(K - T) - 8) < 8) a = CK_DIRECT;
                        } else {
                            const int wd = dir_of_diff(K - T);
                            if (along(line_dirs(p), wd)) {
                                const int D = dir_tab[wd];
                                const int q = T + D;
                                if (q == K)
                                    a = CK_DIRECT | CK_CONTACT;
                                else if ((q == F || f[q].f_c == C_EMPTY) &&
                                         reaches(f, q + D, D, K, -1))
                                    a = CK_DIRECT;
                            }
                        }
                        return a;
                    });
                    break;
                case F_KNIGHT:
                    m = run(w, m, F, g, line, any, [=, this](const Move& mv) {
                        return unsigned(dir_of_diff(K - mv.m_to) - 8) < 8 ? CK_DIRECT : 0u;
                    });
                    break;
                case F_BISHOP:
                case F_ROOK:
                case F_QUEEN: {
                    const unsigned dirs = line_dirs(g);
                    const bool xrays_king = (f[K].iatt >> f[F].f_idx) & 1;
                    m = run(w, m, F, g, line, any, [=, this](const Move& mv) {
                        return line_check(f, F, mv.m_to, K, dirs, xrays_king);
                    });
                    break;
                }
                case F_KING:
                    m = run(w, m, F, g, line, any, [=, this](const Move& mv) {
                        const int T = mv.m_to;
                        if (T - F != 2 && T - F != -2) return 0u;
                        // Castling: the rook lands beside the king's origin and
                        // may check along its rank or file, past the vacated
                        // king field.
                        const int R = F + (T - F) / 2;
                        const int r = dir_of_diff(K - R);
                        return unsigned(r) < 4 && reaches(f, R + dir_tab[r], dir_tab[r], K, F)
                                   ? CK_DIRECT
                                   : 0u;
                    });
                    break;
            }
            if (any) ckset |= 1u << f[F].f_idx;
        }
        return ckset;
    }
};

// The list order, each move's attributes set in place.
struct InPlace {
    Movelist& l;
    Move* first() const { return l.ml_first; }
    static Move* next(Move* m) { return m->link; }
    static void put(Move* m, unsigned a) { m->m_attr = uint8_t((m->m_attr & ~CK_ANY) | a); }
};

// The array order, the checking moves moved to the front.
struct KeepChecks {
    Movelist& l;
    Move* out;
    Move* first() const { return l.slots != l.ml_end ? l.slots : nullptr; }
    Move* next(Move* m) const { return m + 1 != l.ml_end ? m + 1 : nullptr; }
    void put(Move* m, unsigned a) {
        if (!a) return;
        *out = *m;
        out->m_attr = uint8_t((out->m_attr & ~CK_ANY) | a);
        ++out;
    }
};

}  // namespace

namespace {

// The work of ml_ck_attr, out of line so that a call on a list already
// marked returns without setting up a frame.
[[gnu::noinline]] void mark_list(const Board& b, Movelist& l) {
    InPlace w{l};
    const uint32_t ckset = CheckAttr(b).mark(w);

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

}  // namespace

void ml_ck_attr(const Board& b, Movelist& l) {
    if (!(l.ml_flags & ML_ATTR_DONE)) mark_list(b, l);
}

int ml_keep_checks(const Board& b, Movelist& l) {
    KeepChecks w{l, l.slots};
    l.ml_ckset = CheckAttr(b).mark(w);
    l.ml_end = w.out;
    l.ml_flags |= ML_ATTR_DONE;
    ml_relink(l);
    return w.out != l.slots;
}
