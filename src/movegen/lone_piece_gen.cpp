// The generator for a side with its king and one piece P.  Every move it
// leaves out hands P to the opponent at once: P moved onto a field where it
// can be taken, P left pinned or attacked while the king walks away, or P
// put in the way of a check.  No move is executed; the attack sets decide.
#include "movegen/lone_piece_gen.h"

#include <bit>
#include <cstring>

#include "board/tables.h"
#include "ground/options.h"
#include "ground/panic.h"

namespace {

constexpr int8_t promo_figs[4] = {F_QUEEN, F_KNIGHT, F_ROOK, F_BISHOP};
// Pawn capture offsets per colour, the capture toward the a-file first.
constexpr int pawn_cap[2][2] = {{15, 17}, {-17, -15}};
constexpr int home_rank[2] = {1, 6};
constexpr int promo_from_rank[2] = {6, 1};
constexpr int NO_DIR = -1;

// The line directions a figure moves along: [first, last) of dir_tab.
constexpr int line_first(int fig) { return fig == F_BISHOP ? 4 : 0; }
constexpr int line_last(int fig) { return fig == F_ROOK ? 4 : 8; }
static_assert(line_first(F_QUEEN) == 0 && line_last(F_QUEEN) == 8 && line_last(F_ROOK) == 4);

inline bool is_line_dir(int d) { return unsigned(d) < 8; }
inline bool next_to(int a, int b) {
    const int d = dir_of_diff(b - a);
    return is_line_dir(d) && a + dir_tab[d] == b;
}

struct Writer {
    Movelist& l;
    Move* lim;

    void add(int from, int to, int fig, int idx) {
        if (l.ml_end == lim) panic("Movelist overflow (%d > %d)", ML_MAX + 1, ML_MAX);
        Move& m = *l.ml_end++;
        m = Move{};
        m.m_from = int16_t(from);
        m.m_to = int16_t(to);
        m.m_fig = int8_t(fig);
        m.m_idx = int8_t(idx);
    }
    void add_pawn(int from, int to, int idx, bool promotes) {
        if (!promotes) {
            add(from, to, F_PAWN, idx);
            return;
        }
        for (int8_t pf : promo_figs) add(from, to, pf, idx);
    }
};

// The pin of the piece on F against the king on K by one of the potential
// pinners PN: the direction from K toward F, with the pinner's field, or
// NO_DIR.  Exact: the first piece from K along the line is F, the next one
// a pinner.
int pin_dir(const Board& b, int F, int K, uint32_t PN, int& pinner_field) {
    const int d = dir_of_diff(F - K);
    if (!is_line_dir(d) || !(b.b_f[F].datt & PN)) return NO_DIR;
    const int D = dir_tab[d];
    int X = K + D;
    while (b.b_f[X].f_c == C_EMPTY) X += D;
    if (X != F) return NO_DIR;
    for (X = F + D; b.b_f[X].f_c == C_EMPTY;) X += D;
    const Field& x = b.b_f[X];
    if (x.f_c > C_BLACK || !((PN >> x.f_idx) & 1)) return NO_DIR;
    pinner_field = X;
    return d;
}

}  // namespace

int ala_move_gen(const Board& b, Movelist* l) {
    const int S = b.tomove;
    if (!l || b.b_cnt[S] != 2) return move_gen(b, l);
    const int O = S ^ 1;
    const Field* f = b.b_f;
    const uint32_t OM = side_mask(O);
    const uint32_t OK = king_bit(O);
    const uint32_t ON = OM & ~OK;
    const uint32_t SK = king_bit(S);
    const int K = king_field(b, S);

    ml_clear(*l);
    Writer w{*l, l->slots + ML_MAX};

    // 1. The piece.
    int PI = -1;
    for (int i = S * 16 + b.max_piece[S] - 1; i > S * 16 + KING_IDX; --i)
        if (b.piece[i] >= 0) {
            PI = i;
            break;
        }
    if (PI < 0) panic("ala_mov_gen: can't find piece");
    const int PF = b.piece[PI];
    const int fig = f[PF].f_f;
    if (fig < F_PAWN || fig > F_QUEEN) panic("ala_move_gen: figure %d", fig);
    const uint32_t PB = 1u << PI;
    // Safe for P: no other opponent piece attacks the field, and the
    // opponent king only where our king covers it too.
    auto safe = [&](int X) {
        const uint32_t a = f[X].datt;
        return !(a & ON) && (!(a & OK) || (a & SK));
    };

    // 2. Checkers and pinners.
    const uint32_t CH = f[K].datt & OM;
    const uint32_t PN = f[K].iatt & OM;
    int nchk = 0;
    unsigned back = 0;  // bit d: the king may not step in direction d
    int checker = -1;
    for (uint32_t c = CH; c; c &= c - 1) {
        const int j = std::countr_zero(c);
        const int g = f[b.piece[j]].f_f;
        if (g >= F_BISHOP && g <= F_QUEEN) back |= 1u << (dir_of_diff(b.piece[j] - K) ^ 1);
        if (nchk == 0) checker = j;
        if (nchk < 2) ++nchk;
    }
    if (b.counters) ++b.counters->mgl.calls[nchk][S];

    const int s = pawn_fwd[S];
    const bool promotes = fig == F_PAWN && field_rank(PF) == promo_from_rank[S];
    int pinner_field = -1;
    const int pd = pin_dir(b, PF, K, PN, pinner_field);
    bool stop = false;  // no king moves and no castling

    if (nchk == 1) {
        // 3. Single check: P may take the checker where it is not taken
        // back; it never interposes, since the checker would take it there.
        const int CF = b.piece[checker];
        if (f[CF].datt & PB) {
            if (safe(CF)) {
                if (pd != NO_DIR)
                    stop = true;
                else if (fig == F_PAWN)
                    w.add_pawn(PF, CF, PI, promotes);
                else
                    w.add(PF, CF, fig, PI);
            }
        } else if (CF == b.b_ep && fig == F_PAWN && (PF == CF - 1 || PF == CF + 1)) {
            if (ep_legal(b, PF, CF + s, K)) w.add(PF, CF + s, F_PAWN, PI);
        }
    } else if (nchk == 0) {
        // 4. No check.
        switch (fig) {
            case F_PAWN: {
                if (pd == NO_DIR && f[PF + s].f_c == C_EMPTY) {
                    if (!(f[PF + s].datt & ON)) w.add_pawn(PF, PF + s, PI, promotes);
                    const int T2 = PF + 2 * s;
                    if (field_rank(PF) == home_rank[S] && f[T2].f_c == C_EMPTY &&
                        !(f[T2].datt & ON))
                        w.add(PF, T2, F_PAWN, PI);
                }
                for (int off : pawn_cap[S]) {
                    if (pd != NO_DIR && dir_tab[pd] != off && dir_tab[pd] != -off) continue;
                    const int T = PF + off;
                    if (f[T].f_c == O) {
                        if (!(f[T].datt & ON)) w.add_pawn(PF, T, PI, promotes);
                    } else if (f[T].f_c == C_EMPTY && ep_legal(b, PF, T, K)) {
                        w.add(PF, T, F_PAWN, PI);
                    }
                }
                stop = pd != NO_DIR;  // the pinner takes it after any king move
                break;
            }
            case F_KNIGHT:
                if (pd != NO_DIR) {
                    stop = true;
                    break;
                }
                for (int d = 8; d < 16; ++d) {
                    const int T = PF + dir_tab[d];
                    if (f[T].f_c != C_BORDER && f[T].f_c != S && safe(T)) w.add(PF, T, fig, PI);
                }
                break;
            case F_BISHOP:
            case F_ROOK:
            case F_QUEEN:
                if (pd != NO_DIR) {
                    // Along the pin line only the capture of the pinner can
                    // keep P; off it P may not move.
                    const int pair = pd & ~1;
                    if (pair >= line_first(fig) && pair < line_last(fig) &&
                        !(f[pinner_field].datt & OM))
                        w.add(PF, pinner_field, fig, PI);
                    stop = true;
                    break;
                }
                for (int d = line_first(fig); d < line_last(fig); ++d) {
                    const int D = dir_tab[d];
                    const Field& first = f[PF + D];
                    if (first.f_c == C_BORDER || first.f_c == S) continue;
                    // An opponent line piece behind P that looks through it
                    // still attacks P anywhere on this ray.
                    bool xray = false;
                    for (uint32_t a = f[PF].datt & OM & first.iatt; a && !xray; a &= a - 1)
                        xray = dir_of_diff(b.piece[std::countr_zero(a)] - PF) == (d ^ 1);
                    if (xray) continue;
                    for (int T = PF + D;; T += D) {
                        const int c = f[T].f_c;
                        if (c == C_BORDER || c == S) break;
                        if (safe(T)) w.add(PF, T, fig, PI);
                        if (c != C_EMPTY) break;
                    }
                }
                break;
            default: break;  // every other figure has ended above
        }
    }

    if (!stop) {
        // 5. King moves that do not leave P to be taken.
        unsigned allowed = 0xFF;  // bit d: the king may step in direction d
        const uint32_t A = f[PF].datt & ON;
        if (A) {
            const int X = b.piece[std::countr_zero(A)];
            allowed = (A & (A - 1)) == 0 && next_to(K, X) ? 1u << dir_of_diff(X - K) : 0;
        }
        bool no_castle = false;
        for (uint32_t c = CH; c; c &= c - 1) {
            // P behind the king on a check line: once the king steps off
            // it, the checker takes P, unless the king takes the checker.
            const int j = std::countr_zero(c);
            const int cf = b.piece[j];
            const int cd = dir_of_diff(cf - K);
            if (!is_line_dir(cd) || dir_of_diff(PF - K) != (cd ^ 1) || !((f[PF].iatt >> j) & 1))
                continue;
            allowed = allowed == 0xFF && next_to(K, cf) ? 1u << cd : 0;
            no_castle = true;
        }
        const bool ok_guards = (f[PF].datt & OK) != 0;
        for (int d = 0; d < 8; ++d) {
            if (!((allowed >> d) & 1) || ((back >> d) & 1)) continue;
            const int T = K + dir_tab[d];
            const Field& t = f[T];
            if (t.f_c == C_BORDER || t.f_c == S || (t.datt & OM)) continue;
            if (ok_guards && !next_to(T, PF)) continue;
            w.add(K, T, F_KING, S * 16 + KING_IDX);
        }
        // 6. Castling.
        if (nchk == 0 && !no_castle && b.b_castle[S]) castle_moves(b, *l);
    }

    // 7. Link in array order.
    if (l->ml_end == l->slots) return 0;
    ml_relink(*l);
    if (opt.stats >= 2 && b.counters) mg_record_list(b.counters->mgl, b, *l, nchk);
    return 1;
}
