// The mate-move generator and the check attributes as they stood before
// their fast forms: the tests hold the program's generator and attributes
// to these lists move for move, in the same order with the same attributes,
// so that a change made for speed cannot change what the search executes.
// The screened-line walk is the program's own: the speed work kept it, and
// the tests against executed moves (CheckAttr, Move1genSoundness) hold it.
#include "move1gen_reference.h"

#include <bit>

#include "board/tables.h"
#include "ground/panic.h"
#include "movegen/move_gen.h"
#include "movegen/screened_line.h"

namespace reference {

Move1genStats stats;

// Check attributes.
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

}  // namespace

void ml_ck_attr(const Board& b, Movelist& l) {
    if (l.ml_flags & ML_ATTR_DONE) return;
    const Field* f = b.b_f;
    const int A = b.tomove;
    const int K = king_field(b, A ^ 1);
    const uint32_t AM = side_mask(A);
    const uint32_t xk = f[K].iatt & AM;
    uint32_t ckset = 0;

    int line_from = -1;  // origin for which `line` was computed
    int line = NO_LINE;
    for (Move* m = l.ml_first; m; m = m->link) {
        const int F = m->m_from;
        const int T = m->m_to;
        const int g = f[F].f_f;
        const int p = m->m_fig;
        if (unsigned(g) > 5) panic("ml_ck_attr: f_f");
        if (g == F_PAWN && p > 4) panic("ml_ck_attr: m_fig");

        unsigned attr = 0;

        // Discovered check: the piece leaves a line on which it alone
        // screened the king from an own line piece.  A knight always
        // leaves it; any other piece only when it moves off the line.
        if (xk) {
            if (F != line_from) {
                line_from = F;
                line = screened_line(f, F, K, xk, g == F_KING);
            }
            if (line != NO_LINE && (g == F_KNIGHT || (dir_of_diff(T - F) >> 1) != (line >> 1)))
                attr |= CK_DISCOVERED;
        }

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
            case F_QUEEN: attr |= line_check(f, F, T, K, g, (f[K].iatt >> f[F].f_idx) & 1); break;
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

        m->m_attr = uint8_t((m->m_attr & ~CK_ANY) | attr);
        if (attr) ckset |= 1u << f[F].f_idx;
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

// The mate-move generator.
namespace {

constexpr int NO_PIN = NO_LINE;
// Promotions among the candidates: queen, knight, bishop, rook.
constexpr int8_t promo_order[4] = {F_QUEEN, F_KNIGHT, F_BISHOP, F_ROOK};
constexpr unsigned FIG_BIT_PROMO =
    (1u << F_KNIGHT) | (1u << F_BISHOP) | (1u << F_ROOK) | (1u << F_QUEEN);
constexpr unsigned FIG_BIT_HEAVY = (1u << F_ROOK) | (1u << F_QUEEN);

inline int rank_of(int fld) { return (fld >> 4) - 8; }
inline bool same_pair(int a, int b) { return (a >> 1) == (b >> 1); }

// Direction 0..7 from F toward the own king KA along which the piece on F
// is pinned, or NO_PIN.  `pinners` are the opposing line pieces that look
// at KA through exactly one piece.
inline int pin_line(const Field* f, int F, int KA, uint32_t pinners) {
    return screened_line(f, F, KA, pinners, false);
}

struct Gen {
    const Board& b;
    const Field* f;
    int A, D;
    int K, KA;  // defending king, attacking king
    uint32_t AM, DM;
    uint32_t dking;    // bit of the defending king
    uint32_t pinners;  // D line pieces looking at KA through one piece
    Move* mp;
    Move* end = nullptr;  // one past the last slot

    // The candidates are distinct legal moves, so ML_MAX slots hold them
    // all; running out of room is a broken invariant.
    void store(int from, int to, int fig, int idx) {
        if (mp == end) panic("move1gen: more than %d candidates", ML_MAX);
        *mp++ = Move{int16_t(from), int16_t(to), int8_t(fig), int8_t(idx), 0, 0, 0, nullptr};
    }
    int pin_of(int F) const { return pinners ? pin_line(f, F, KA, pinners) : NO_PIN; }
    // A pinned piece keeps to the line through its king.
    bool pin_ok(int pd, int F, int T) const {
        return pd == NO_PIN || dir_of_diff(T - KA) == dir_of_diff(F - KA);
    }
    // The defending king may take the piece arriving on T unless another
    // own piece covers T (possibly through the vacated field F).
    bool king_capture_ok(int F, int T, uint32_t bit) const {
        const uint32_t a = f[T].datt;
        if (!(a & dking)) return true;
        if (a & AM & ~bit) return true;
        return (f[F].datt & f[T].iatt & AM) != 0;
    }
    // A defender piece on PQ cannot be relied on to take or block on the
    // check line when it is, or may become, pinned to its king: it stands
    // on a line from K and an own line piece holds it there, or the mover
    // leaves that line.
    bool excused(int PQ, int dq, int F) const {
        if (f[PQ].datt & f[K].iatt & AM) return true;
        return dq == dir_of_diff(F - K);
    }
    // The move to T must check by itself: no defender piece other than the
    // king may take the mover there.
    bool check_defence_ok(int F, int T) const {
        uint32_t q = f[T].datt & DM & ~dking;
        const int tline = dir_of_diff(T - K);
        while (q) {
            const int j = std::countr_zero(q);
            q &= q - 1;
            const int PQ = b.piece[j];
            const int dq = dir_of_diff(PQ - K);
            if (unsigned(dq) > 7 || dq == tline || !excused(PQ, dq, F)) return false;
        }
        return true;
    }
    // Can the piece on F, by leaving, open a line of an own line piece onto
    // K?  Only necessary conditions are tested.
    bool may_discover(int F) const {
        const int d = dir_of_diff(F - K);
        if (unsigned(d) > 7) return false;
        const uint32_t x = f[F].datt & f[K].iatt & AM;
        if (!x) return false;
        const int s = dir_tab[d];
        if (F - s != K) return (x & f[F - s].iatt) != 0;
        if (d < 4) return true;
        int p = F + s;
        while (f[p].f_c == C_EMPTY) p += s;
        return f[p].f_c == A && ((x >> f[p].f_idx) & 1);
    }

    void en_passant();
    void castling();
    int promotion(int F, int idx, unsigned fs, unsigned R);
    int by_list(int F, int idx, int g, unsigned R);
    int scan_pawn(int F, int idx);
    int scan_knight(int F, int idx);
    int scan_line(int F, int idx, int g, unsigned R);
    int scan_king(int F, int idx);
};

void Gen::en_passant() {
    const int T = b.b_ep + pawn_fwd[A];
    if (f[T].f_c != C_EMPTY) return;
    for (int F : {b.b_ep - 1, b.b_ep + 1}) {
        if (f[F].f_c != A || f[F].f_f != F_PAWN) continue;
        const int pd = pin_of(F);
        if (pd != NO_PIN && !same_pair(pd, dir_of_diff(T - F))) continue;
        if (!ep_legal(b, F, T, KA)) continue;
        store(F, T, F_PAWN, f[F].f_idx);
    }
}

void Gen::castling() {
    const unsigned c = b.b_castle[A];
    const int kidx = A * 16 + KING_IDX;
    if ((c & 1) && f[KA + 1].f_c == C_EMPTY && f[KA + 2].f_c == C_EMPTY && !(f[KA + 1].datt & DM) &&
        !(f[KA + 2].datt & DM))
        store(KA, KA + 2, F_KING, kidx);
    if ((c & 2) && f[KA - 1].f_c == C_EMPTY && f[KA - 2].f_c == C_EMPTY &&
        f[KA - 3].f_c == C_EMPTY && !(f[KA - 1].datt & DM) && !(f[KA - 2].datt & DM))
        store(KA, KA - 2, F_KING, kidx);
}

// Pawn on its promotion rank: each promoted figure of fs that controls R
// from its landing field.
int Gen::promotion(int F, int idx, unsigned fs, unsigned R) {
    const Move* start = mp;
    const int pd = pin_of(F);
    int T = F + pawn_fwd[A];
    if (f[T].f_c == C_EMPTY && pd == NO_PIN)
        for (int8_t p : promo_order)
            if (((fs >> p) & 1) && (area_bits(p, T - K) & R) == R) store(F, T, p, idx);
    for (int a = 0; a < 2; ++a) {
        T = F + pawn_att[A][a];
        if (f[T].f_c != D) continue;
        if (pd != NO_PIN && !same_pair(pd, dir_of_diff(T - F))) continue;
        for (int8_t p : promo_order)
            if (((fs >> p) & 1) && (area_bits(p, T - K) & R) == R) store(F, T, p, idx);
    }
    return int(mp - start);
}

// Destinations from the table: the few fields from which figure g controls
// every square of R.
int Gen::by_list(int F, int idx, int g, unsigned R) {
    const Move* start = mp;
    const MatePat& mpat = mate_pat[R];
    const int n = mpat.mp_cnt[g];
    const uint32_t bit = 1u << idx;
    const int pd = g == F_KING ? NO_PIN : pin_of(F);
    for (int i = 0; i < n; ++i) {
        const int T = K + mpat.mp_pos[g][i];
        const int c = f[T].f_c;
        if (c == C_BORDER || c == A) continue;
        if (g == F_PAWN) {
            if (c == D) {
                if (!(f[T].datt & bit)) continue;
            } else {
                const int s = pawn_fwd[A];
                if (T != F + s &&
                    !(T == F + 2 * s && rank_of(F) == pawn_home_rank[A] && f[F + s].f_c == C_EMPTY))
                    continue;
            }
        } else if (!(f[T].datt & bit)) {
            continue;
        }
        if (!king_capture_ok(F, T, bit)) continue;
        if (g == F_KING) {
            if (f[T].datt & DM) continue;
        } else {
            if (!pin_ok(pd, F, T)) continue;
            if ((R & AREA_K) && !check_defence_ok(F, T)) continue;
        }
        store(F, T, g, idx);
    }
    return int(mp - start);
}

// A pawn that need control nothing: a push must check, directly or by
// opening a line; captures are taken as they come.
int Gen::scan_pawn(int F, int idx) {
    const Move* start = mp;
    const int pd = pin_of(F);
    const int s = pawn_fwd[A];
    if (pd == NO_PIN || same_pair(pd, 2)) {
        const int d = dir_of_diff(F - K);
        const bool opens = unsigned(d) < 8 && (f[F].datt & f[K].iatt & AM);
        auto checks = [&](int T) {
            return (opens && dir_of_diff(T - K) != d) || K - T == pawn_att[A][0] ||
                   K - T == pawn_att[A][1];
        };
        int T = F + s;
        if (f[T].f_c == C_EMPTY) {
            if (checks(T)) store(F, T, F_PAWN, idx);
            T += s;
            if (rank_of(F) == pawn_home_rank[A] && f[T].f_c == C_EMPTY && checks(T))
                store(F, T, F_PAWN, idx);
        }
    }
    for (int a = 0; a < 2; ++a) {
        const int T = F + pawn_att[A][a];
        if (f[T].f_c != D) continue;
        if (pd != NO_PIN && !same_pair(pd, dir_of_diff(T - F))) continue;
        store(F, T, F_PAWN, idx);
    }
    return int(mp - start);
}

int Gen::scan_knight(int F, int idx) {
    if (pin_of(F) != NO_PIN) return 0;
    const Move* start = mp;
    for (int n = 8; n < 16; ++n) {
        const int T = F + dir_tab[n];
        const int c = f[T].f_c;
        if (c == C_BORDER || c == A) continue;
        store(F, T, F_KNIGHT, idx);
    }
    return int(mp - start);
}

// Bishop, rook or queen without a table list.  With R empty every move is
// a candidate; otherwise the destinations lie on the lines through a base
// square the piece must control: K itself when the move has to check,
// else the lowest square of R.
int Gen::scan_line(int F, int idx, int g, unsigned R) {
    const Move* start = mp;
    const int pd = pin_of(F);
    const uint32_t bit = 1u << idx;
    const int n0 = g == F_BISHOP ? 4 : 0;
    const int n1 = g == F_ROOK ? 4 : 8;

    if (R == 0) {
        for (int n = n0; n < n1; ++n) {
            if (pd != NO_PIN && !same_pair(pd, n)) continue;
            const int s = dir_tab[n];
            for (int T = F + s;; T += s) {
                const int c = f[T].f_c;
                if (c == C_BORDER || c == A) break;
                if (king_capture_ok(F, T, bit)) store(F, T, g, idx);
                if (c != C_EMPTY) break;
            }
        }
        return int(mp - start);
    }

    const bool at_king = (R & AREA_K) != 0;
    const int base = at_king ? K : K + dir_tab[std::countr_zero(R)];
    for (int n = n0; n < n1; ++n) {
        const int s = dir_tab[n];
        int T = base + s;
        for (;;) {
            const int c = f[T].f_c;
            if (c == C_BORDER) break;
            if (T == K) {  // the king steps away: the line runs on behind it
                T += s;
                continue;
            }
            const bool vacated = T == F;
            if (c == A && !vacated) break;
            const bool occupied = c != C_EMPTY && !vacated;
            bool take = !vacated;
            if (at_king) {
                // Defender pieces that could take the checker on T or, for a
                // checker further out, step in between on T.  They are taken
                // lowest index first; the first that ends the direction or
                // moves the scan on decides.
                bool direction_done = false;
                int jump = -1;
                uint32_t q = f[T].datt & DM & ~dking;
                while (q) {
                    const int j = std::countr_zero(q);
                    q &= q - 1;
                    const int PQ = b.piece[j];
                    const int dq = dir_of_diff(PQ - K);
                    const bool on_line = unsigned(dq) < 8;
                    if (f[PQ].f_f == F_PAWN) {
                        if (!on_line || dq == n || !excused(PQ, dq, F)) take = false;
                    } else if (!on_line) {
                        direction_done = true;
                        break;
                    } else if (dq == n) {
                        // A line piece further out on this ray that sees T
                        // takes anything that lands between it and T.
                        if (occupied)
                            direction_done = true;
                        else
                            jump = PQ;
                        break;
                    } else if (!excused(PQ, dq, F)) {
                        direction_done = true;
                        break;
                    }
                }
                if (direction_done) break;
                if (jump >= 0) {
                    const int J = jump - s;
                    if (J == T) {
                        T += s;
                    } else {
                        if (f[J].f_c != C_EMPTY && J != F) break;
                        T = J;
                    }
                    continue;
                }
            }
            if (take && (f[T].datt & bit) && pin_ok(pd, F, T) && (area_bits(g, T - K) & R) == R &&
                king_capture_ok(F, T, bit))
                store(F, T, g, idx);
            if (occupied) break;
            T += s;
        }
    }
    return int(mp - start);
}

// The king can mate only by opening a line of an own piece onto K.
int Gen::scan_king(int F, int idx) {
    const int d = dir_of_diff(F - K);
    if (unsigned(d) > 7) return 0;
    const int s = dir_tab[d];
    if (!(f[F].datt & f[K].iatt & AM & f[F - s].iatt)) return 0;
    const Move* start = mp;
    for (int n = 0; n < 8; ++n) {
        if (same_pair(n, d)) continue;
        const int T = F + dir_tab[n];
        const int c = f[T].f_c;
        if (c == C_BORDER || c == A || (f[T].datt & DM)) continue;
        store(F, T, F_KING, idx);
    }
    return int(mp - start);
}

// In check the candidates are the legal moves that give check.
int in_check_candidates(const Board& b, Movelist& l) {
    if (!move_gen(b, &l)) return 0;
    reference::ml_ck_attr(b, l);
    Move* w = l.slots;
    for (Move* m = l.slots; m != l.ml_end; ++m)
        if (m->m_attr & CK_ANY) *w++ = *m;
    l.ml_end = w;
    ml_relink(l);
    return w != l.slots;
}

}  // namespace

int is_pinned(const Board& b, int field) {
    const int S = b.tomove;
    const int KA = king_field(b, S);
    const uint32_t pinners = b.b_f[KA].iatt & side_mask(S ^ 1);
    return pinners && pin_line(b.b_f, field, KA, pinners) != NO_PIN;
}

int move1gen(const Board& b, Movelist& l) {
    const int A = b.tomove;
    const int D = A ^ 1;
    ++stats.calls[A];
    ml_clear(l);
    const Field* f = b.b_f;
    const uint32_t AM = side_mask(A);
    const uint32_t DM = ~AM;
    const int KA = king_field(b, A);
    const int K = king_field(b, D);

    if (f[KA].datt & DM) return in_check_candidates(b, l);

    Gen g{b, f, A, D, K, KA, AM, DM, king_bit(D), f[KA].iatt & DM, l.slots};
    g.end = l.slots + ML_MAX;

    if (b.b_ep >= 0) g.en_passant();
    if (b.b_castle[A]) g.castling();

    // Flight analysis of K.  OPEN: squares nothing controls now.  FREE:
    // open squares that no own line piece looks at through one piece, so
    // that only the moving piece itself can take them away.  XRAY: the line
    // pieces that might control an open square once one piece moves.  SOLE
    // and SINGLE: the only guards of squares, and those squares.
    unsigned open = AREA_K, free = 0, single = 0;
    uint32_t xray = 0, sole = 0;
    for (int k = 0; k < 8; ++k) {
        const int N = K + dir_tab[k];
        const int c = f[N].f_c;
        if (c == C_BORDER || c == D) continue;
        const int O = K - dir_tab[k];
        uint32_t x = f[N].iatt;
        if (f[O].f_c != C_BORDER) x |= f[K].iatt & (f[O].datt | f[O].iatt);
        x &= AM;
        const uint32_t gd = f[N].datt & AM;
        if (!gd) {
            open |= 1u << k;
            if (!x)
                free |= 1u << k;
            else
                xray |= x;
        } else if (!x && !(gd & (gd - 1))) {
            sole |= gd;
            single |= 1u << k;
        }
    }
    const uint32_t x8 = f[K].iatt & AM;
    if (x8)
        xray |= x8;
    else
        free |= AREA_K;

    if (!mate_pat[free].mp_figs) {
        ++stats.empty[A];
    } else {
        for (int idx = A * 16 + b.max_piece[A] - 1; idx >= A * 16; --idx) {
            const int F = b.piece[idx];
            if (F < 0) continue;
            const int fig = f[F].f_f;
            if (unsigned(fig) > 5) panic("move1gen: figure %d", fig);
            const uint32_t bit = 1u << idx;
            const bool sole_guard = (sole & bit) != 0;
            const bool promo = fig == F_PAWN && rank_of(F) == pawn_promo_from_rank[A];
            // A knight or a pawn short of promotion cannot take back a
            // square it alone guards.
            if (sole_guard && (fig == F_KNIGHT || (fig == F_PAWN && !promo))) continue;
            unsigned fs = promo ? (sole_guard ? FIG_BIT_HEAVY : FIG_BIT_PROMO) : 1u << fig;

            // What this piece must control itself.  When it stands in front
            // of an own line piece that looks at an open square, the x-rayed
            // squares on any line through F may be taken over by that piece
            // once it steps off; every figure is treated alike here.
            unsigned R = open;
            if (f[F].datt & xray) R &= ~(area_bits(F_QUEEN, F - K) & ~free);
            if (sole_guard)
                for (unsigned s = single; s; s &= s - 1) {
                    const int k = std::countr_zero(s);
                    if (f[K + dir_tab[k]].datt & bit) R |= 1u << k;
                }
            fs &= mate_pat[R].mp_figs;
            if (!fs) continue;
            if (!(R & AREA_K) && !g.may_discover(F)) {
                R |= AREA_K;  // no line opens onto K: the move must check itself
                fs &= mate_pat[R].mp_figs;
                if (!fs) continue;
            }

            if (promo) {
                const int n = g.promotion(F, idx, fs, R);
                ++stats.impl_pieces[A];
                stats.impl_moves[A] += uint32_t(n);
                continue;
            }
            if (mate_pat[R].mp_cnt[fig] > 0) {
                const int n = g.by_list(F, idx, fig, R);
                ++stats.expl_pieces[A];
                stats.expl_moves[A] += uint32_t(n);
                continue;
            }
            int n = 0;
            switch (fig) {
                case F_PAWN: n = g.scan_pawn(F, idx); break;
                case F_KNIGHT: n = g.scan_knight(F, idx); break;
                case F_BISHOP:
                case F_ROOK:
                case F_QUEEN: n = g.scan_line(F, idx, fig, R); break;
                case F_KING: n = g.scan_king(F, idx); break;
            }
            ++stats.impl_pieces[A];
            stats.impl_moves[A] += uint32_t(n);
        }
    }

    l.ml_end = g.mp;
    ml_relink(l);
    return g.mp != l.slots;
}

}  // namespace reference
