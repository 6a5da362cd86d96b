// The full legal move generator.
#include "movegen/move_gen.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "board/tables.h"
#include "frame/options.h"
#include "frame/panic.h"

MoveGenStats mg_stats;

void mg_stats_clear() { std::memset(&mg_stats, 0, sizeof mg_stats); }

namespace {

constexpr int NO_PIN = -1;
// Promotions are always offered in this order.
constexpr int8_t promo_figs[4] = {F_QUEEN, F_KNIGHT, F_ROOK, F_BISHOP};
// Pawn capture offsets per colour, the capture toward the a-file first.
constexpr int pawn_cap[2][2] = {{15, 17}, {-17, -15}};
constexpr int home_rank[2] = {1, 6};         // double step allowed from here
constexpr int promo_from_rank[2] = {6, 1};   // a push from here promotes

[[noreturn]] void overflow() { panic("Movelist overflow (%d > %d)", ML_MAX + 1, ML_MAX); }

// Direction 0..7 along which the piece on F is pinned to its king on K,
// or NO_PIN.  `pinners` are the opposing line pieces that look at K
// through exactly one piece; a pinner of F must also attack F directly.
inline int pin_dir(const Field* f, int F, int K, uint32_t pinners) {
    const uint32_t u = f[F].datt & pinners;
    if (!u) return NO_PIN;
    const int d = dir_of_diff(K - F);
    if (unsigned(d) > 7) return NO_PIN;
    const int s = dir_tab[d];
    if (F + s != K) return (u & f[F + s].iatt) ? d : NO_PIN;
    // Next to the king the x-ray through F may run along another line, so
    // look for the pinner itself behind F.
    int p = F - s;
    while (f[p].f_c == C_EMPTY) p -= s;
    return (f[p].f_c <= C_BLACK && ((u >> f[p].f_idx) & 1)) ? d : NO_PIN;
}

void record_stats(const Board& b, const Movelist& l, int k) {
    const int S = b.tomove;
    for (const Move* m = l.slots; m != l.ml_end; ++m) {
        const int g = b.b_f[m->m_from].f_f;
        ++mg_stats.moves_by_fig[g];
        ++mg_stats.moves_by_side[k][S][g];
        ++mg_stats.moves_by_idx[k][m->m_idx][g];
    }
    for (int i = S * 16; i < S * 16 + b.max_piece[S]; ++i)
        if (b.piece[i] >= 0) ++mg_stats.pieces_by_idx[k][i][b.b_f[b.piece[i]].f_f];
}

// Writes a generated move with all ordering members zero and the link to
// the next slot, in three word stores.
static_assert(sizeof(Move) == 24 && offsetof(Move, val) == 8 && offsetof(Move, link) == 16);
inline void store_move(Move* mp, int from, int to, int fig, int idx) {
    *mp = Move{int16_t(from), int16_t(to), int8_t(fig), int8_t(idx), 0, 0, 0, mp + 1};
}

// Without a list every EMIT ends the search for a legal move.
#define EMIT(FROM, TO, FIG, IDX)                                                   \
    do {                                                                           \
        if constexpr (!kList) {                                                    \
            return 1;                                                              \
        } else {                                                                   \
            if (mp == lim) overflow();                                             \
            store_move(mp, FROM, TO, FIG, IDX);                                    \
            ++mp;                                                                  \
        }                                                                          \
    } while (0)

// Stores the move only when COND holds, without a branch on COND: the slot
// is written anyway and kept by advancing past it.
#define EMIT_IF(COND, FROM, TO, FIG, IDX)                                          \
    do {                                                                           \
        const bool ok_ = (COND);                                                   \
        if constexpr (!kList) {                                                    \
            if (ok_) return 1;                                                     \
        } else if (mp == lim) {                                                    \
            if (ok_) overflow();                                                   \
        } else {                                                                   \
            store_move(mp, FROM, TO, FIG, IDX);                                    \
            mp += ok_;                                                             \
        }                                                                          \
    } while (0)

#define EMIT_PAWN(FROM, TO, IDX, PROMO)                              \
    do {                                                             \
        if (PROMO) {                                                 \
            for (int8_t pf_ : promo_figs) EMIT(FROM, TO, pf_, IDX);  \
        } else {                                                     \
            EMIT(FROM, TO, F_PAWN, IDX);                             \
        }                                                            \
    } while (0)

template <bool kList>
int generate(const Board& b, Movelist* l) {
    const Field* f = b.b_f;
    const int S = b.tomove;
    const int O = S ^ 1;
    const int base = S * 16;
    const int K = b.piece[base + KING_IDX];
    const uint32_t OM = 0xFFFFu << (16 * O);
    const uint32_t SM = ~OM;
    const uint32_t CH = f[K].datt & OM;
    const uint32_t P = f[K].iatt & OM;
    const int s = pawn_fwd[S];

    [[maybe_unused]] Move* mp = nullptr;
    [[maybe_unused]] Move* lim = nullptr;
    if constexpr (kList) {
        ml_clear(*l);
        mp = l->slots;
        lim = l->slots + ML_MAX;
    }

    // Check lines of line-piece checkers: the king may not step back along
    // them, since that field is covered through the king's own square.
    // Every checker counts (a set-up position may show more than two).
    int nchk = 0;
    unsigned back = 0;  // bit d: no king step in direction d
    int checker = -1;
    for (uint32_t c = CH; c; c &= c - 1) {
        const int j = std::countr_zero(c);
        const int cf = b.piece[j];
        const int g = f[cf].f_f;
        if (g >= F_BISHOP && g <= F_QUEEN) back |= 1u << (dir_of_diff(cf - K) ^ 1);
        if (nchk == 0) checker = j;
        if (nchk < 2) ++nchk;
    }
    ++mg_stats.calls[nchk][S];

    if (nchk == 0) {
        for (int i = base + b.max_piece[S] - 1; i > base; --i) {
            const int F = b.piece[i];
            if (F < 0) continue;
            const int fig = f[F].f_f;
            const int pd = P ? pin_dir(f, F, K, P) : NO_PIN;
            switch (fig) {
            case F_PAWN: {
                const int r = field_rank(F);
                const bool push_ok = pd == NO_PIN || (pd >> 1) == 1;
                if (r != promo_from_rank[S]) {
                    // The common case, kept free of branches on the board.
                    const bool one = push_ok && f[F + s].f_c == C_EMPTY;
                    EMIT_IF(one, F, F + s, F_PAWN, i);
                    EMIT_IF(one && r == home_rank[S] && f[F + 2 * s].f_c == C_EMPTY, F,
                            F + 2 * s, F_PAWN, i);
                    for (int off : pawn_cap[S]) {
                        const bool dir_ok =
                            pd == NO_PIN || dir_tab[pd] == off || dir_tab[pd] == -off;
                        const int T = F + off;
                        EMIT_IF(dir_ok && f[T].f_c == O, F, T, F_PAWN, i);
                        if (b.b_ep == T - s && dir_ok && f[T].f_c == C_EMPTY &&
                            ep_legal(b, F, T, K))
                            EMIT(F, T, F_PAWN, i);
                    }
                } else {
                    if (push_ok && f[F + s].f_c == C_EMPTY)
                        for (int8_t pf : promo_figs) EMIT(F, F + s, pf, i);
                    for (int off : pawn_cap[S]) {
                        if (pd != NO_PIN && dir_tab[pd] != off && dir_tab[pd] != -off) continue;
                        if (f[F + off].f_c == O)
                            for (int8_t pf : promo_figs) EMIT(F, F + off, pf, i);
                    }
                }
                break;
            }
            case F_KNIGHT:
                if (pd != NO_PIN) break;
                for (int n = 8; n < 16; ++n) {
                    const int T = F + dir_tab[n];
                    const int c = f[T].f_c;
                    EMIT_IF(c == C_EMPTY || c == O, F, T, F_KNIGHT, i);
                }
                break;
            case F_BISHOP:
            case F_ROOK:
            case F_QUEEN: {
                int lo = fig == F_BISHOP ? 4 : 0;
                int hi = fig == F_ROOK ? 4 : 8;
                if (pd != NO_PIN) {
                    const int pair = pd & ~1;
                    if (pair < lo || pair >= hi) break;
                    lo = pair;
                    hi = pair + 2;
                }
                for (int n = lo; n < hi; ++n) {
                    const int D = dir_tab[n];
                    int T = F + D;
                    for (; f[T].f_c == C_EMPTY; T += D) EMIT(F, T, fig, i);
                    EMIT_IF(f[T].f_c == O, F, T, fig, i);
                }
                break;
            }
            case F_KING:
                break;
            default:
                panic("move_gen: figure %d", fig);
            }
        }
    } else if (nchk == 1) {
        // Only a capture of the checker or a piece put on the check line
        // helps: walk from the king toward the checker.
        const int cf = b.piece[checker];
        const int t = dir_tab[dir_of_diff(cf - K)];
        const uint32_t king_bit = 1u << (base + KING_IDX);
        for (int E = K + t;; E += t) {
            const bool at_checker = E == cf;
            uint32_t cand = f[E].datt & SM;
            if (!at_checker) {
                const int p1 = E - s;
                if (f[p1].f_c == S) {
                    if (f[p1].f_f == F_PAWN) cand |= 1u << f[p1].f_idx;
                } else if (f[p1].f_c == C_EMPTY) {
                    const int p2 = p1 - s;
                    if (f[p2].f_c == S && f[p2].f_f == F_PAWN && field_rank(p2) == home_rank[S])
                        cand |= 1u << f[p2].f_idx;
                }
            }
            cand &= ~king_bit;
            for (; cand; cand &= cand - 1) {
                const int j = std::countr_zero(cand);
                const int F = b.piece[j];
                const int fig = f[F].f_f;
                if (fig == F_PAWN) {
                    if (!at_checker && F + s != E && F + 2 * s != E) continue;
                    if (P && pin_dir(f, F, K, P) != NO_PIN) continue;
                    EMIT_PAWN(F, E, j, field_rank(F) == promo_from_rank[S]);
                } else {
                    if (P && pin_dir(f, F, K, P) != NO_PIN) continue;
                    EMIT(F, E, fig, j);
                }
            }
            if (at_checker) break;
        }
        // The checker is the pawn that has just double-stepped.
        if (cf == b.b_ep) {
            for (int A : {cf - 1, cf + 1}) {
                if (f[A].f_c == S && f[A].f_f == F_PAWN &&
                    (!(f[A].datt & P) || unsigned(dir_of_diff(K - A)) > 7))
                    EMIT(A, cf + s, F_PAWN, f[A].f_idx);
            }
        }
    }

    for (int d = 0; d < 8; ++d) {
        const int T = K + dir_tab[d];
        const int c = f[T].f_c;
        EMIT_IF(c != C_BORDER && c != S && !(f[T].datt & OM) && !((back >> d) & 1), K, T, F_KING,
                base + KING_IDX);
    }

    if constexpr (kList) {
        // Without a list castling need not be looked at: whenever it is
        // legal, the king's step toward the rook is legal too.
        const unsigned rights = b.b_castle[S];
        if (nchk == 0 && rights) {
            if ((rights & 1) && f[K + 1].f_c == C_EMPTY && f[K + 2].f_c == C_EMPTY &&
                !((f[K + 1].datt | f[K + 2].datt) & OM))
                EMIT(K, K + 2, F_KING, base + KING_IDX);
            if ((rights & 2) && f[K - 1].f_c == C_EMPTY && f[K - 2].f_c == C_EMPTY &&
                f[K - 3].f_c == C_EMPTY && !((f[K - 1].datt | f[K - 2].datt) & OM))
                EMIT(K, K - 2, F_KING, base + KING_IDX);
        }
        l->ml_end = mp;
        if (mp == l->slots) return 0;
        (mp - 1)->link = nullptr;
        l->ml_first = l->slots;
        if (opt.stats >= 2) record_stats(b, *l, nchk);
        return 1;
    } else {
        return 0;
    }
}

#undef EMIT_PAWN
#undef EMIT_IF
#undef EMIT

}  // namespace

int move_gen(const Board& b, Movelist* l) {
    return l ? generate<true>(b, l) : generate<false>(b, nullptr);
}

int ep_legal(const Board& b, int a, int to, int k) {
    const int S = b.tomove;
    if (b.b_ep != to - pawn_fwd[S]) return 0;
    if ((k >> 4) != (a >> 4)) return 1;
    // Both pawns leave the rank: look along it from the king past them.
    const int D = k < a ? 1 : -1;
    int passed = 0;
    for (int p = k + D;; p += D) {
        const Field& x = b.b_f[p];
        if (x.f_c == C_BORDER) return 1;
        if (p == a || p == b.b_ep) {
            ++passed;
            continue;
        }
        if (x.f_c == C_EMPTY) continue;
        const bool slider = x.f_f == F_ROOK || x.f_f == F_QUEEN;
        return (passed == 2 && x.f_c == (S ^ 1) && slider) ? 0 : 1;
    }
}

void ml_relink(Movelist& l) {
    if (l.ml_end == l.slots) {
        l.ml_first = nullptr;
        return;
    }
    for (Move* m = l.slots; m + 1 != l.ml_end; ++m) m->link = m + 1;
    (l.ml_end - 1)->link = nullptr;
    l.ml_first = l.slots;
}

void ml_copy(const Movelist* src, Movelist& l) {
    ml_clear(l);
    if (!src) return;
    Move* out = l.slots;
    for (const Move* m = src->ml_first; m; m = m->link) *out++ = *m;
    l.ml_end = out;
    l.ml_flags = src->ml_flags;
    l.ml_ckset = src->ml_ckset;
    ml_relink(l);
}
