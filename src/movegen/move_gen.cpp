// The full legal move generator.
#include "movegen/move_gen.h"

#include <bit>
#include <cstddef>
#include <cstring>

#include "board/tables.h"
#include "ground/options.h"
#include "ground/panic.h"

namespace {

// Promotions are always offered in this order.
constexpr int8_t promo_figs[4] = {F_QUEEN, F_KNIGHT, F_ROOK, F_BISHOP};

// No position has more moves than a list holds (see ML_MAX).
[[noreturn]] void overflow() { panic("Movelist overflow (more than %d moves)", ML_MAX); }

// Which castlings the side to move S with its king on K may make now (bit
// 1 king side, bit 2 queen side): the right kept, the fields between king
// and rook empty, the fields the king passes not attacked.  The caller
// makes sure S is not in check.
inline unsigned castlings_open(const Board& b, int S, int K) {
    const Field* f = b.b_f;
    const uint32_t OM = 0xFFFFu << (16 * (S ^ 1));
    const unsigned rights = b.b_castle[S];
    unsigned open = 0;
    if ((rights & 1) && f[K + 1].f_c == C_EMPTY && f[K + 2].f_c == C_EMPTY &&
        !((f[K + 1].datt | f[K + 2].datt) & OM))
        open |= 1;
    if ((rights & 2) && f[K - 1].f_c == C_EMPTY && f[K - 2].f_c == C_EMPTY &&
        f[K - 3].f_c == C_EMPTY && !((f[K - 1].datt | f[K - 2].datt) & OM))
        open |= 2;
    return open;
}

// A move is written as its first eight bytes only: m_from, m_to, m_fig,
// m_idx and a zero m_attr as they lie in memory (little-endian), so that a
// candidate that is not kept costs one store.  finish_list then zeroes the
// ordering values of the kept moves and links them.
static_assert(sizeof(Move) == 24 && offsetof(Move, m_to) == 2 && offsetof(Move, m_fig) == 4 &&
              offsetof(Move, m_idx) == 5 && offsetof(Move, m_attr) == 6 &&
              offsetof(Move, val) == 8 && offsetof(Move, val2) == 10 && offsetof(Move, link) == 16);

// The head word of the moves of piece idx (figure after the move fig) from
// field from; a target field is or-ed in at bit 16.
constexpr uint64_t head_of(int from, int fig, int idx) {
    return uint64_t(uint16_t(from)) | uint64_t(uint8_t(fig)) << 32 | uint64_t(uint8_t(idx)) << 40;
}
constexpr uint64_t with_to(uint64_t head, int to) { return head | uint64_t(uint16_t(to)) << 16; }
// A head with m_to = from moves to from + d by adding step_of(d).
constexpr uint64_t step_of(int d) { return uint64_t(int64_t(d) * 65536); }
static_assert(with_to(head_of(136, F_KING, 0), 138) == (136u | 138u << 16 | 5ull << 32));
static_assert(with_to(head_of(136, F_KING, 0), 136) + step_of(-16) ==
              with_to(head_of(136, F_KING, 0), 120));

// The list is filled without a test per store while every piece still
// finds room for the most slots it can write: a queen's 27 fields plus the
// field that stops each of its 8 rays; the king needs its 8 steps and 2
// castlings.  In single check no test is needed at all: each of the 15
// other pieces reaches at most 7 fields of the check line, a pawn at most
// 3 with four promotions each, and two pawns may take e.p.
constexpr int PIECE_SLOTS = 35;
constexpr int KING_SLOTS = 10;
static_assert(15 * 12 + 2 + KING_SLOTS <= ML_MAX);

inline void store_head(Move* mp, uint64_t head) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(mp, &head, 8);
    } else {
        mp->m_from = int16_t(head & 0xFFFF);
        mp->m_to = int16_t((head >> 16) & 0xFFFF);
        mp->m_fig = int8_t((head >> 32) & 0xFF);
        mp->m_idx = int8_t((head >> 40) & 0xFF);
        mp->m_attr = 0;
    }
}

inline void finish_list(Move* first, Move* end) {
    for (Move* m = first; m != end; ++m) {
        m->val = 0;
        m->val2 = 0;
        m->link = m + 1;
    }
    (end - 1)->link = nullptr;
}

// What the generator makes of the moves it finds: the answer whether
// there is one (every EMIT ends the search), their number, or the list.
enum class Gen { Exists, Count, List };

// kChecked: the list is made again with a test before every store, once
// the free slots can no longer be trusted to hold the next piece's moves.
#define EMIT(HEAD)                                 \
    do {                                           \
        if constexpr (M == Gen::Exists) {          \
            return 1;                              \
        } else if constexpr (M == Gen::Count) {    \
            ++n;                                   \
        } else {                                   \
            if (kChecked && mp == lim) overflow(); \
            store_head(mp, HEAD);                  \
            ++mp;                                  \
        }                                          \
    } while (0)

// Stores the move only when COND holds, without a branch on COND: the slot
// is written anyway and kept by advancing past it.
#define EMIT_IF(COND, HEAD)                     \
    do {                                        \
        const bool ok_ = (COND);                \
        if constexpr (M == Gen::Exists) {       \
            if (ok_) return 1;                  \
        } else if constexpr (M == Gen::Count) { \
            n += ok_;                           \
        } else if (kChecked && mp == lim) {     \
            if (ok_) overflow();                \
        } else {                                \
            store_head(mp, HEAD);               \
            mp += ok_;                          \
        }                                       \
    } while (0)

// The four promotions of a pawn move, in their fixed order.
#define EMIT_PROMOS(FROM, TO, IDX)                                                \
    do {                                                                          \
        for (int8_t pf_ : promo_figs) EMIT(with_to(head_of(FROM, pf_, IDX), TO)); \
    } while (0)

// One ray of a slider in direction D: the empty fields, then the field
// that stops it when an opponent stands there.
#define EMIT_RAY(D)                                                       \
    do {                                                                  \
        const Field* t_ = f + F + (D);                                    \
        uint64_t h_ = hf + step_of(D);                                    \
        for (; t_->f_c == C_EMPTY; t_ += (D), h_ += step_of(D)) EMIT(h_); \
        EMIT_IF(t_->f_c == O, h_);                                        \
    } while (0)

// The side to move S is a template argument, so that the pawn steps and
// the rank tests are constants.
template <Gen M, int S, bool kChecked>
int generate(const Board& b, Movelist* l) {
    constexpr int O = S ^ 1;
    constexpr int base = S * 16;
    constexpr uint32_t OM = 0xFFFFu << (16 * O);
    constexpr uint32_t SM = ~OM;
    constexpr int s = pawn_fwd[S];
    constexpr int cap_lo = pawn_att[S][0], cap_hi = pawn_att[S][1];
    constexpr int home = pawn_home_rank[S], promo_from = pawn_promo_from_rank[S];
    const Field* f = b.b_f;
    const int K = b.piece[base + KING_IDX];
    const uint32_t CH = f[K].datt & OM;
    const uint32_t P = f[K].iatt & OM;

    [[maybe_unused]] int n = 0;
    [[maybe_unused]] Move* mp = nullptr;
    [[maybe_unused]] Move* lim = nullptr;
    [[maybe_unused]] Move* guard = nullptr;  // beyond it a piece's moves may not fit
    if constexpr (M == Gen::List) {
        ml_clear(*l);
        mp = l->slots;
        lim = l->slots + ML_MAX;
        guard = lim - PIECE_SLOTS;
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
    if (MoveCounters* k = b.counters) ++k->mg.calls[nchk][S];

    // Pinned own pieces: for each potential pinner, the piece between it
    // and the king, when that piece is ours, may move only along the line
    // (pin_of: its direction toward the king).
    uint32_t pinned = 0;
    int8_t pin_of[16];
    for (uint32_t p = P; p; p &= p - 1) {
        const int j = std::countr_zero(p);
        const int d = dir_of_diff(b.piece[j] - K);
        if (unsigned(d) > 7) continue;
        const int D = dir_tab[d];
        int X = K + D;
        while (f[X].f_c == C_EMPTY) X += D;
        if (f[X].f_c == S) {
            pinned |= 1u << f[X].f_idx;
            pin_of[f[X].f_idx & 15] = int8_t(d ^ 1);
        }
    }

    if (nchk == 0) {
        const int ep = b.b_ep;
        const int top = base + b.max_piece[S] - 1;
        // The m_idx byte of the head, kept in step with i.
        uint64_t head_idx = uint64_t(uint8_t(top)) << 40;
        for (int i = top; i > base; --i, head_idx -= uint64_t(1) << 40) {
            const int F = b.piece[i];
            if (F < 0) continue;
            if constexpr (M == Gen::List && !kChecked) {
                // A list that may overflow is made again, checking every store.
                if (mp > guard) [[unlikely]] {
                    if (MoveCounters* k = b.counters) --k->mg.calls[nchk][S];
                    return generate<Gen::List, S, true>(b, l);
                }
            }
            const int fig = f[F].f_f;
            const uint64_t hf = uint64_t(F) * 0x10001u + (uint64_t(uint8_t(fig)) << 32) + head_idx;
            if ((pinned >> i) & 1) [[unlikely]] {
                // A pinned piece moves only along the pin line, and only
                // when it moves along such lines at all.
                const int pd = pin_of[i & 15];
                const int pin_step = dir_tab[pd];
                switch (fig) {
                    case F_PAWN:
                        if (field_rank(F) != promo_from) {
                            if ((pd >> 1) == 1 && f[F + s].f_c == C_EMPTY) {
                                EMIT(hf + step_of(s));
                                if (field_rank(F) == home && f[F + 2 * s].f_c == C_EMPTY)
                                    EMIT(hf + step_of(2 * s));
                            }
                            for (int off : {cap_lo, cap_hi}) {
                                if (pin_step != off && pin_step != -off) continue;
                                const int T = F + off;
                                if (f[T].f_c == O)
                                    EMIT(hf + step_of(off));
                                else if (ep == T - s && f[T].f_c == C_EMPTY && ep_legal(b, F, T, K))
                                    EMIT(hf + step_of(off));
                            }
                        } else {
                            if ((pd >> 1) == 1 && f[F + s].f_c == C_EMPTY) EMIT_PROMOS(F, F + s, i);
                            for (int off : {cap_lo, cap_hi}) {
                                if (pin_step != off && pin_step != -off) continue;
                                if (f[F + off].f_c == O) EMIT_PROMOS(F, F + off, i);
                            }
                        }
                        break;
                    case F_KNIGHT: break;
                    case F_BISHOP:
                    case F_ROOK:
                    case F_QUEEN: {
                        const int pair = pd & ~1;
                        if (pair < (fig == F_BISHOP ? 4 : 0) || pair >= (fig == F_ROOK ? 4 : 8))
                            break;
                        EMIT_RAY(dir_tab[pair]);
                        EMIT_RAY(dir_tab[pair + 1]);
                        break;
                    }
                    case F_KING: break;
                    default: panic("move_gen: figure %d", fig);
                }
                continue;
            }
            // Pawns first: they are the most common pieces.
            if (fig == F_PAWN) {
                const int r = field_rank(F);
                if (r != promo_from) {
                    // The common case, kept free of branches on the board.
                    const bool one = f[F + s].f_c == C_EMPTY;
                    EMIT_IF(one, hf + step_of(s));
                    EMIT_IF(one && r == home && f[F + 2 * s].f_c == C_EMPTY, hf + step_of(2 * s));
                    EMIT_IF(f[F + cap_lo].f_c == O, hf + step_of(cap_lo));
                    if (ep == F + cap_lo - s && f[F + cap_lo].f_c == C_EMPTY &&
                        ep_legal(b, F, F + cap_lo, K))
                        EMIT(hf + step_of(cap_lo));
                    EMIT_IF(f[F + cap_hi].f_c == O, hf + step_of(cap_hi));
                    if (ep == F + cap_hi - s && f[F + cap_hi].f_c == C_EMPTY &&
                        ep_legal(b, F, F + cap_hi, K))
                        EMIT(hf + step_of(cap_hi));
                } else {
                    if (f[F + s].f_c == C_EMPTY) EMIT_PROMOS(F, F + s, i);
                    if (f[F + cap_lo].f_c == O) EMIT_PROMOS(F, F + cap_lo, i);
                    if (f[F + cap_hi].f_c == O) EMIT_PROMOS(F, F + cap_hi, i);
                }
                continue;
            }
            switch (fig) {
                case F_KNIGHT: {
#define KNIGHT_JUMP(D)                                      \
    do {                                                    \
        const int c_ = f[F + (D)].f_c;                      \
        EMIT_IF(c_ == C_EMPTY || c_ == O, hf + step_of(D)); \
    } while (0)
                    KNIGHT_JUMP(14);
                    KNIGHT_JUMP(-18);
                    KNIGHT_JUMP(31);
                    KNIGHT_JUMP(-33);
                    KNIGHT_JUMP(33);
                    KNIGHT_JUMP(-31);
                    KNIGHT_JUMP(18);
                    KNIGHT_JUMP(-14);
#undef KNIGHT_JUMP
                    break;
                }
                case F_BISHOP:
                    EMIT_RAY(17);
                    EMIT_RAY(-17);
                    EMIT_RAY(-15);
                    EMIT_RAY(15);
                    break;
                case F_ROOK:
                    EMIT_RAY(1);
                    EMIT_RAY(-1);
                    EMIT_RAY(16);
                    EMIT_RAY(-16);
                    break;
                case F_QUEEN:
                    EMIT_RAY(1);
                    EMIT_RAY(-1);
                    EMIT_RAY(16);
                    EMIT_RAY(-16);
                    EMIT_RAY(17);
                    EMIT_RAY(-17);
                    EMIT_RAY(-15);
                    EMIT_RAY(15);
                    break;
                case F_KING: break;
                default: panic("move_gen: figure %d", fig);
            }
        }
    } else if (nchk == 1) {
        // Only a capture of the checker or a piece put on the check line
        // helps: walk from the king toward the checker.  These moves always
        // fit (see KING_SLOTS).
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
                    if (f[p2].f_c == S && f[p2].f_f == F_PAWN && field_rank(p2) == home)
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
                    if ((pinned >> j) & 1) continue;
                    if (field_rank(F) == promo_from)
                        EMIT_PROMOS(F, E, j);
                    else
                        EMIT(with_to(head_of(F, F_PAWN, j), E));
                } else {
                    if ((pinned >> j) & 1) continue;
                    EMIT(with_to(head_of(F, fig, j), E));
                }
            }
            if (at_checker) break;
        }
        // The checker is the pawn that has just double-stepped.  Taking it
        // e.p. empties two fields: either may open a line to the king.
        if (cf == b.b_ep) {
            for (int A : {cf - 1, cf + 1}) {
                if (f[A].f_c == S && f[A].f_f == F_PAWN && ep_legal(b, A, cf + s, K))
                    EMIT(with_to(head_of(A, F_PAWN, f[A].f_idx), cf + s));
            }
        }
    }

    if constexpr (M == Gen::List && !kChecked) {
        if (lim - mp < KING_SLOTS) [[unlikely]] {
            if (MoveCounters* k = b.counters) --k->mg.calls[nchk][S];
            return generate<Gen::List, S, true>(b, l);
        }
    }
    const uint64_t hk = with_to(head_of(K, F_KING, base + KING_IDX), K);
#define KING_STEP(N, D)                                                                       \
    do {                                                                                      \
        const Field& t_ = f[K + (D)];                                                         \
        EMIT_IF(t_.f_c != C_BORDER && t_.f_c != S && !(t_.datt & OM) && !((back >> (N)) & 1), \
                hk + step_of(D));                                                             \
    } while (0)
    KING_STEP(0, 1);
    KING_STEP(1, -1);
    KING_STEP(2, 16);
    KING_STEP(3, -16);
    KING_STEP(4, 17);
    KING_STEP(5, -17);
    KING_STEP(6, -15);
    KING_STEP(7, 15);
#undef KING_STEP

    if constexpr (M != Gen::Exists) {
        // Without a list castling need not be looked at: whenever it is
        // legal, the king's step toward the rook is legal too.
        if (nchk == 0 && b.b_castle[S]) {
            if constexpr (M == Gen::Count) {
                const unsigned open = castlings_open(b, S, K);
                n += int(open & 1) + int(open >> 1);
            } else {
                l->ml_end = mp;
                castle_moves(b, *l);
                mp = l->ml_end;
            }
        }
        if constexpr (M == Gen::Count) return n;
        l->ml_end = mp;
        if (mp == l->slots) return 0;
        finish_list(l->slots, mp);
        l->ml_first = l->slots;
        if (opt.stats >= 2 && b.counters) mg_record_list(b.counters->mg, b, *l, nchk);
        return 1;
    } else {
        return 0;
    }
}

#undef EMIT_RAY
#undef EMIT_PROMOS
#undef EMIT_IF
#undef EMIT

}  // namespace

int move_gen(const Board& b, Movelist* l) {
    if (b.tomove == C_WHITE)
        return l ? generate<Gen::List, 0, false>(b, l)
                 : generate<Gen::Exists, 0, false>(b, nullptr);
    return l ? generate<Gen::List, 1, false>(b, l) : generate<Gen::Exists, 1, false>(b, nullptr);
}

int move_count(const Board& b) {
    return b.tomove == C_WHITE ? generate<Gen::Count, 0, false>(b, nullptr)
                               : generate<Gen::Count, 1, false>(b, nullptr);
}

void mg_record_list(MoveGenStats& st, const Board& b, const Movelist& l, int k) {
    const int S = b.tomove;
    for (const Move* m = l.slots; m != l.ml_end; ++m) {
        const int g = b.b_f[m->m_from].f_f;
        ++st.moves_by_fig[g];
        ++st.moves_by_side[k][S][g];
        ++st.moves_by_idx[k][m->m_idx][g];
    }
    for (int i = S * 16; i < S * 16 + b.max_piece[S]; ++i)
        if (b.piece[i] >= 0) ++st.pieces_by_idx[k][i][b.b_f[b.piece[i]].f_f];
}

void castle_moves(const Board& b, Movelist& l) {
    const int S = b.tomove;
    const int K = b.piece[S * 16 + KING_IDX];
    if (!b.b_castle[S] || (b.b_f[K].datt & (0xFFFFu << (16 * (S ^ 1))))) return;
    const unsigned open = castlings_open(b, S, K);
    for (int side = 0; side < 2; ++side) {
        if (!((open >> side) & 1)) continue;
        if (l.ml_end == l.slots + ML_MAX) overflow();
        Move& m = *l.ml_end++;
        m = Move{};
        m.m_from = int16_t(K);
        m.m_to = int16_t(side == 0 ? K + 2 : K - 2);
        m.m_fig = F_KING;
        m.m_idx = int8_t(S * 16 + KING_IDX);
    }
}

namespace {

// After an e.p. capture the fields a (the capturer's origin) and ep (the
// taken pawn) are empty and `to` holds the capturer: is the king on k then
// open along the line through `vacated` to an opposing line piece?
bool opened_to_line_piece(const Board& b, int k, int vacated, int a, int ep, int to) {
    const int n = dir_of_diff(vacated - k);
    if (n < 0 || n > 7) return false;
    const int D = dir_tab[n];
    const bool diagonal = n >= 4;
    for (int p = k + D;; p += D) {
        if (p == to) return false;
        if (p == a || p == ep) continue;
        const Field& x = b.b_f[p];
        if (x.f_c == C_EMPTY) continue;
        if (x.f_c != (b.tomove ^ 1)) return false;
        return x.f_f == F_QUEEN || x.f_f == (diagonal ? F_BISHOP : F_ROOK);
    }
}

}  // namespace

int ep_legal(const Board& b, int a, int to, int k) {
    const int S = b.tomove;
    const int ep = b.b_ep;
    if (ep != to - pawn_fwd[S]) return 0;
    // Both pawns leave their fields.  The rank through both is the case of
    // real games; a line through the taken pawn alone opens only on boards
    // no game reaches (its double step would have left the other king in
    // check), but such boards pass the set-up check and must not get an
    // illegal move.  The capturer's own pin is tested the same way.
    return !opened_to_line_piece(b, k, ep, a, ep, to) && !opened_to_line_piece(b, k, a, a, ep, to);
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
