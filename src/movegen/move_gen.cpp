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

// Which castlings side s with its king on `king` may make now (bit 1 king
// side, bit 2 queen side): the right kept, the fields between king and
// rook empty, the fields the king passes not attacked.  The caller makes
// sure s is not in check.
inline unsigned castlings_open(const Board& b, int s, int king) {
    const Field* f = b.b_f;
    const uint32_t opp_mask = side_mask(s ^ 1);
    const unsigned rights = b.b_castle[s];
    unsigned open = 0;
    if ((rights & 1) && f[king + 1].f_c == C_EMPTY && f[king + 2].f_c == C_EMPTY &&
        !((f[king + 1].datt | f[king + 2].datt) & opp_mask))
        open |= 1;
    if ((rights & 2) && f[king - 1].f_c == C_EMPTY && f[king - 2].f_c == C_EMPTY &&
        f[king - 3].f_c == C_EMPTY && !((f[king - 1].datt | f[king - 2].datt) & opp_mask))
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

// What the generator makes of the moves it finds.  Each sink answers, for
// every move it is given, whether the generator may stop: only the sink
// that asks whether there is a move at all ever says so.  The sink is a
// template argument, so that the answer is a constant where it is false
// and the call leaves no trace in the list and count generators.
//   add(head)          takes the move
//   add_if(ok, head)   takes it when ok holds, without a branch on ok
// The answers may not be dropped ([[nodiscard]]): a walk that ignored one
// would go on after the first move where the walk should have ended.

// Fills the list.  A move is stored whether it is kept or not and kept by
// advancing past it, so a candidate that fails costs one store.  That
// store needs no test: a side has fewer than ML_MAX legal moves (see
// side_move_bound), so the slot after the last kept move always exists.
struct ListSink {
    Move* next;
    [[nodiscard, gnu::always_inline]] bool add(uint64_t head) {
        store_head(next, head);
        ++next;
        return false;
    }
    [[nodiscard, gnu::always_inline]] bool add_if(bool ok, uint64_t head) {
        store_head(next, head);
        next += ok;
        return false;
    }
};

struct CountSink {
    int n = 0;
    [[nodiscard, gnu::always_inline]] bool add(uint64_t) {
        ++n;
        return false;
    }
    [[nodiscard, gnu::always_inline]] bool add_if(bool ok, uint64_t) {
        n += ok;
        return false;
    }
};

// Whether a legal move exists: the first one ends the walk.
struct ExistsSink {
    [[nodiscard, gnu::always_inline]] bool add(uint64_t) { return true; }
    [[nodiscard, gnu::always_inline]] bool add_if(bool ok, uint64_t) { return ok; }
};

// The walk over the legal moves of side S, in generation order: the pieces
// by descending index, then the king.  Each method that hands moves to the
// sink returns true when the sink wants no more, and its caller then
// returns at once.  The side to move is a template argument, so that the
// pawn steps and the rank tests are constants.
template <class Sink, int S>
class MoveWalk {
  public:
    static constexpr int opp = S ^ 1;
    static constexpr int own_base = S * 16;
    static constexpr uint32_t opp_mask = side_mask(opp);
    static constexpr uint32_t own_mask = side_mask(S);
    static constexpr int fwd = pawn_fwd[S];
    static constexpr int cap_lo = pawn_att[S][0], cap_hi = pawn_att[S][1];
    static constexpr int home = pawn_home_rank[S], promo_from = pawn_promo_from_rank[S];

    // Finds the checkers and the pinned pieces, and counts the call.
    [[gnu::always_inline]] MoveWalk(const Board& board, Sink out)
        : sink(out), b(board), f(board.b_f), king_at(king_field(board, S)), ep(board.b_ep) {
        find_checkers();
        find_pins();
        if (MoveCounters* k = b.counters) ++k->mg.calls[checkers][S];
    }

    // The moves of the pieces, then those of the king; castling is left to
    // the caller.
    [[nodiscard, gnu::always_inline]] bool all_moves() {
        if (checkers == 0) {
            if (moves_not_in_check()) return true;
        } else if (checkers == 1) {
            if (evasions()) return true;
        }
        return king_moves();
    }

    int king() const { return king_at; }
    int checker_count() const { return checkers; }

    Sink sink;

  private:
    const Board& b;
    const Field* f;
    const int king_at;
    const int ep;         // b_ep, kept where the calls of ep_legal cannot change it
    int checkers = 0;     // 0, 1, or 2 for two and more
    int checker = -1;     // the piece index of the first checker
    unsigned back = 0;    // bit d: no king step in direction d
    uint32_t pinned = 0;  // own pieces pinned to the king, by index
    // Four bits per own piece (by slot): a pinned piece's direction toward
    // the king.  A word rather than an array, so that the whole walk can
    // live in registers.
    uint64_t pin_dirs = 0;

    // Check lines of line-piece checkers: the king may not step back along
    // them, since that field is covered through the king's own square.
    // Every checker counts (a set-up position may show more than two).
    [[gnu::always_inline]] void find_checkers() {
        for (uint32_t c = f[king_at].datt & opp_mask; c; c &= c - 1) {
            const int j = std::countr_zero(c);
            const int cf = b.piece[j];
            const int g = f[cf].f_f;
            if (g >= F_BISHOP && g <= F_QUEEN) back |= 1u << (dir_of_diff(cf - king_at) ^ 1);
            if (checkers == 0) checker = j;
            if (checkers < 2) ++checkers;
        }
    }

    // For each potential pinner, the piece between it and the king, when
    // that piece is ours, may move only along the line.
    [[gnu::always_inline]] void find_pins() {
        for (uint32_t p = f[king_at].iatt & opp_mask; p; p &= p - 1) {
            const int j = std::countr_zero(p);
            const int d = dir_of_diff(b.piece[j] - king_at);
            if (unsigned(d) > 7) continue;
            const int step = dir_tab[d];
            int x = king_at + step;
            while (f[x].f_c == C_EMPTY) x += step;
            if (f[x].f_c == S) {
                pinned |= 1u << f[x].f_idx;
                pin_dirs |= uint64_t(d ^ 1) << (4 * (f[x].f_idx & 15));
            }
        }
    }

    // The four promotions of a pawn move, in their fixed order.
    [[nodiscard, gnu::always_inline]] bool promotions(int from, int to, int idx) {
        for (int8_t fig : promo_figs)
            if (sink.add(with_to(head_of(from, fig, idx), to))) return true;
        return false;
    }

    // One ray of a line piece on `from` (head: its moves' head with m_to =
    // from) in direction d: the empty fields, then the field that stops it
    // when an opponent stands there.
    [[nodiscard, gnu::always_inline]] bool ray(int from, uint64_t head, int d) {
        int to = from + d;
        uint64_t h = head + step_of(d);
        for (; f[to].f_c == C_EMPTY; to += d, h += step_of(d))
            if (sink.add(h)) return true;
        return sink.add_if(f[to].f_c == opp, h);
    }

    [[nodiscard, gnu::always_inline]] bool jump(int from, uint64_t head, int d) {
        const int c = f[from + d].f_c;
        return sink.add_if(c == C_EMPTY || c == opp, head + step_of(d));
    }

    // The e.p. capture of the pawn on `from` toward to = from + d.
    [[nodiscard, gnu::always_inline]] bool en_passant(int from, uint64_t head, int d) {
        const int to = from + d;
        if (ep == to - fwd && f[to].f_c == C_EMPTY && ep_legal(b, from, to, king_at))
            return sink.add(head + step_of(d));
        return false;
    }

    // A pawn that is not pinned; the moves short of promotion are kept
    // free of branches on the board.
    [[nodiscard, gnu::always_inline]] bool pawn_moves(int i, int from, uint64_t head) {
        const int r = field_rank(from);
        if (r != promo_from) {
            const bool one = f[from + fwd].f_c == C_EMPTY;
            return sink.add_if(one, head + step_of(fwd)) ||
                   sink.add_if(one && r == home && f[from + 2 * fwd].f_c == C_EMPTY,
                               head + step_of(2 * fwd)) ||
                   sink.add_if(f[from + cap_lo].f_c == opp, head + step_of(cap_lo)) ||
                   en_passant(from, head, cap_lo) ||
                   sink.add_if(f[from + cap_hi].f_c == opp, head + step_of(cap_hi)) ||
                   en_passant(from, head, cap_hi);
        }
        if (f[from + fwd].f_c == C_EMPTY && promotions(from, from + fwd, i)) return true;
        if (f[from + cap_lo].f_c == opp && promotions(from, from + cap_lo, i)) return true;
        return f[from + cap_hi].f_c == opp && promotions(from, from + cap_hi, i);
    }

    // A piece other than a pawn or the king that is not pinned.
    [[nodiscard, gnu::always_inline]] bool piece_moves(int from, int fig, uint64_t head) {
        switch (fig) {
            case F_KNIGHT:
                return jump(from, head, 14) || jump(from, head, -18) || jump(from, head, 31) ||
                       jump(from, head, -33) || jump(from, head, 33) || jump(from, head, -31) ||
                       jump(from, head, 18) || jump(from, head, -14);
            case F_BISHOP:
                return ray(from, head, 17) || ray(from, head, -17) || ray(from, head, -15) ||
                       ray(from, head, 15);
            case F_ROOK:
                return ray(from, head, 1) || ray(from, head, -1) || ray(from, head, 16) ||
                       ray(from, head, -16);
            case F_QUEEN:
                return ray(from, head, 1) || ray(from, head, -1) || ray(from, head, 16) ||
                       ray(from, head, -16) || ray(from, head, 17) || ray(from, head, -17) ||
                       ray(from, head, -15) || ray(from, head, 15);
            case F_KING: return false;
            default: panic("move_gen: figure %d", fig);
        }
    }

    // A pinned piece moves only along the pin line, and only when it moves
    // along such lines at all.
    [[nodiscard, gnu::always_inline]] bool pinned_piece_moves(int i, int from, int fig,
                                                              uint64_t head) {
        const int pd = int(pin_dirs >> (4 * (i & 15))) & 15;
        const int pin_step = dir_tab[pd];
        switch (fig) {
            case F_PAWN:
                if (field_rank(from) != promo_from) {
                    if ((pd >> 1) == 1 && f[from + fwd].f_c == C_EMPTY) {
                        if (sink.add(head + step_of(fwd))) return true;
                        if (field_rank(from) == home && f[from + 2 * fwd].f_c == C_EMPTY &&
                            sink.add(head + step_of(2 * fwd)))
                            return true;
                    }
                    for (int off : {cap_lo, cap_hi}) {
                        if (pin_step != off && pin_step != -off) continue;
                        if (f[from + off].f_c == opp) {
                            if (sink.add(head + step_of(off))) return true;
                        } else if (en_passant(from, head, off)) {
                            return true;
                        }
                    }
                } else {
                    if ((pd >> 1) == 1 && f[from + fwd].f_c == C_EMPTY &&
                        promotions(from, from + fwd, i))
                        return true;
                    for (int off : {cap_lo, cap_hi}) {
                        if (pin_step != off && pin_step != -off) continue;
                        if (f[from + off].f_c == opp && promotions(from, from + off, i))
                            return true;
                    }
                }
                return false;
            case F_KNIGHT: return false;
            case F_BISHOP:
            case F_ROOK:
            case F_QUEEN: {
                const int pair = pd & ~1;
                if (pair < (fig == F_BISHOP ? 4 : 0) || pair >= (fig == F_ROOK ? 4 : 8))
                    return false;
                return ray(from, head, dir_tab[pair]) || ray(from, head, dir_tab[pair + 1]);
            }
            case F_KING: return false;
            default: panic("move_gen: figure %d", fig);
        }
    }

    // Not in check: every piece but the king, by descending index.
    [[nodiscard, gnu::always_inline]] bool moves_not_in_check() {
        const int top = own_base + b.max_piece[S] - 1;
        // The m_idx byte of the head, kept in step with i.
        uint64_t head_idx = uint64_t(uint8_t(top)) << 40;
        for (int i = top; i > own_base; --i, head_idx -= uint64_t(1) << 40) {
            const int from = b.piece[i];
            if (from < 0) continue;
            const int fig = f[from].f_f;
            const uint64_t head =
                uint64_t(from) * 0x10001u + (uint64_t(uint8_t(fig)) << 32) + head_idx;
            if ((pinned >> i) & 1) [[unlikely]] {
                if (pinned_piece_moves(i, from, fig, head)) return true;
                continue;
            }
            // Pawns first: they are the most common pieces.
            if (fig == F_PAWN) {
                if (pawn_moves(i, from, head)) return true;
                continue;
            }
            if (piece_moves(from, fig, head)) return true;
        }
        return false;
    }

    // In single check only a capture of the checker or a piece put on the
    // check line helps: walk from the king toward the checker.
    [[nodiscard, gnu::always_inline]] bool evasions() {
        const int cf = b.piece[checker];
        const int t = dir_tab[dir_of_diff(cf - king_at)];
        for (int e = king_at + t;; e += t) {
            const bool at_checker = e == cf;
            uint32_t cand = f[e].datt & own_mask;
            if (!at_checker) {
                const int p1 = e - fwd;
                if (f[p1].f_c == S) {
                    if (f[p1].f_f == F_PAWN) cand |= 1u << f[p1].f_idx;
                } else if (f[p1].f_c == C_EMPTY) {
                    const int p2 = p1 - fwd;
                    if (f[p2].f_c == S && f[p2].f_f == F_PAWN && field_rank(p2) == home)
                        cand |= 1u << f[p2].f_idx;
                }
            }
            cand &= ~king_bit(S);
            for (; cand; cand &= cand - 1) {
                const int j = std::countr_zero(cand);
                const int from = b.piece[j];
                const int fig = f[from].f_f;
                if ((pinned >> j) & 1) continue;
                if (fig == F_PAWN) {
                    if (!at_checker && from + fwd != e && from + 2 * fwd != e) continue;
                    if (field_rank(from) == promo_from) {
                        if (promotions(from, e, j)) return true;
                    } else if (sink.add(with_to(head_of(from, F_PAWN, j), e))) {
                        return true;
                    }
                } else if (sink.add(with_to(head_of(from, fig, j), e))) {
                    return true;
                }
            }
            if (at_checker) break;
        }
        // The checker is the pawn that has just double-stepped.  Taking it
        // e.p. empties two fields: either may open a line to the king.
        if (cf == ep) {
            for (int from : {cf - 1, cf + 1}) {
                if (f[from].f_c == S && f[from].f_f == F_PAWN &&
                    ep_legal(b, from, cf + fwd, king_at) &&
                    sink.add(with_to(head_of(from, F_PAWN, f[from].f_idx), cf + fwd)))
                    return true;
            }
        }
        return false;
    }

    // Step n of the king, in direction d = dir_tab[n].
    [[nodiscard, gnu::always_inline]] bool king_step(uint64_t head, int n, int d) {
        const Field& t = f[king_at + d];
        return sink.add_if(
            t.f_c != C_BORDER && t.f_c != S && !(t.datt & opp_mask) && !((back >> n) & 1),
            head + step_of(d));
    }

    [[nodiscard, gnu::always_inline]] bool king_moves() {
        const uint64_t head = with_to(head_of(king_at, F_KING, own_base + KING_IDX), king_at);
        return king_step(head, 0, 1) || king_step(head, 1, -1) || king_step(head, 2, 16) ||
               king_step(head, 3, -16) || king_step(head, 4, 17) || king_step(head, 5, -17) ||
               king_step(head, 6, -15) || king_step(head, 7, 15);
    }
};

template <int S>
int list_moves(const Board& b, Movelist& l) {
    ml_clear(l);
    MoveWalk<ListSink, S> walk(b, ListSink{l.slots});
    (void)walk.all_moves();  // a list is never stopped
    l.ml_end = walk.sink.next;
    if (walk.checker_count() == 0 && b.b_castle[S]) castle_moves(b, l);
    if (l.ml_end == l.slots) return 0;
    // Beyond the proven bound the last stores have already left the list:
    // the invariant is broken, and the run ends here.
    if (l.ml_end - l.slots >= ML_MAX) overflow();
    finish_list(l.slots, l.ml_end);
    l.ml_first = l.slots;
    if (opt.stats >= 2 && b.counters) mg_record_list(b.counters->mg, b, l, walk.checker_count());
    return 1;
}

template <int S>
int count_moves(const Board& b) {
    MoveWalk<CountSink, S> walk(b, CountSink{});
    (void)walk.all_moves();  // a count is never stopped
    int n = walk.sink.n;
    if (walk.checker_count() == 0 && b.b_castle[S]) {
        const unsigned open = castlings_open(b, S, walk.king());
        n += int(open & 1) + int(open >> 1);
    }
    return n;
}

// Castling need not be looked at: whenever it is legal, the king's step
// toward the rook is legal too.
template <int S>
int has_move(const Board& b) {
    MoveWalk<ExistsSink, S> walk(b, ExistsSink{});
    return walk.all_moves();
}

}  // namespace

int move_gen(const Board& b, Movelist* l) {
    if (b.tomove == C_WHITE) return l ? list_moves<0>(b, *l) : has_move<0>(b);
    return l ? list_moves<1>(b, *l) : has_move<1>(b);
}

int move_count(const Board& b) {
    return b.tomove == C_WHITE ? count_moves<0>(b) : count_moves<1>(b);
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
    const int side = b.tomove;
    const int king = king_field(b, side);
    if (!b.b_castle[side] || (b.b_f[king].datt & side_mask(side ^ 1))) return;
    const unsigned open = castlings_open(b, side, king);
    for (int wing = 0; wing < 2; ++wing) {
        if (!((open >> wing) & 1)) continue;
        if (l.ml_end == l.slots + ML_MAX) overflow();
        Move& m = *l.ml_end++;
        m = Move{};
        m.m_from = int16_t(king);
        m.m_to = int16_t(wing == 0 ? king + 2 : king - 2);
        m.m_fig = F_KING;
        m.m_idx = int8_t(side * 16 + KING_IDX);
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
