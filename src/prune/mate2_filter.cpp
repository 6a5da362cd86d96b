// The mate-in-2 filter looks at one defence only: the defending king's best
// flight F.  After the attacker's move w the king may step to F; the
// attacker then has one move to take away every free square around F.
// When no attacker piece can do that with one move, w fails at depth 2
// without being executed.  Every test errs on the side of executing: what a
// piece might cover is taken from empty-board tables and from generous
// walks, so a rejected move can never start a mate in 2.
#include "prune/mate2_filter.h"

#include <bit>

#include "board/move_exec.h"
#include "board/tables.h"
#include "ground/panic.h"
#include "movegen/move1gen.h"
#include "prune/reasons.h"

namespace {

constexpr int VACATE_MAX = M2_VACATE_MAX;
constexpr int MOVE_MAX = M2_MOVE_MAX;
constexpr int POOL_SIZE = M2_POOL_SIZE;
constexpr int NO_PIECE = M2_NO_PIECE;

constexpr unsigned AREA_F = 1u << 8;  // area bit of F itself
constexpr int NO_LIST = -1;
constexpr int LIST_VACATE = 0;  // what others cover through the vacated field
constexpr int LIST_MOVE = 1;    // what the piece covers with a move of its own
constexpr int ROOMY_VALUE = 36;
constexpr int ESC_HIST = 39;
constexpr int LEN_HIST = 64;

inline uint32_t piece_bit(int idx) { return 1u << idx; }
inline uint64_t sq_bit(const Board& b, int fld) { return uint64_t(1) << b.b_f[fld].pos64; }
inline int iabs(int x) { return x < 0 ? -x : x; }
inline int king_dist(int a, int b) {
    const int df = iabs(field_file(a) - field_file(b)), dr = iabs(field_rank(a) - field_rank(b));
    return df > dr ? df : dr;
}
inline bool is_line_fig(int k) { return k == F_BISHOP || k == F_ROOK || k == F_QUEEN; }
// Line directions 0..7 of a figure: rook 0..3, bishop 4..7, queen all.
inline bool dir_of_fig(int k, int dir) {
    if (dir < 0 || dir > 7) return false;
    if (k == F_QUEEN) return true;
    if (k == F_ROOK) return dir < 4;
    if (k == F_BISHOP) return dir >= 4;
    return false;
}
// Area of F attacked by a piece of figure k standing at offset d from F.
inline unsigned cover_at(int k, int d) { return area_bits(k, d); }

// E25: the index of D + step i + step j among the 25 squares of the 5 x 5
// block around D, numbered in order of first appearance.
struct E25 {
    int8_t idx[8][8];
};
constexpr E25 make_e25() {
    E25 t{};
    int sums[64] = {};
    int n = 0;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            const int s = dir_tab[i] + dir_tab[j];
            int k = 0;
            while (k < n && sums[k] != s) ++k;
            if (k == n) sums[n++] = s;
            t.idx[i][j] = int8_t(k);
        }
    return t;
}
inline constexpr E25 e25 = make_e25();
constexpr int e25_squares() {
    int top = 0;
    for (const auto& row : e25.idx)
        for (int8_t k : row) top = k > top ? k : top;
    return top + 1;
}
// Two steps from D reach the 25 squares of the block around it.
static_assert(e25_squares() == 25);

// Directions a piece of figure k at offset o from F may usefully take, a
// bit per direction (line directions for line pieces and the king, the
// knight's jumps in dir_tab order 8..15 for the knight).
constexpr int off_row(int d) { return (d + 7 + 16 * 8) / 16 - 8; }
constexpr int off_col(int d) { return d - 16 * off_row(d); }
constexpr bool off_ok(int d) {
    const int r = off_row(d), c = off_col(d);
    return r >= -7 && r <= 7 && c >= -7 && c <= 7;
}
static_assert(off_row(17) == 1 && off_col(17) == 1 && off_row(-15) == -1 && off_col(-15) == 1);
static_assert(off_row(-119) == -7 && off_col(-119) == -7 && off_ok(119) && !off_ok(8));

constexpr std::array<std::array<uint8_t, 239>, 6> make_dirs_by_offset() {
    std::array<std::array<uint8_t, 239>, 6> t{};
    for (int o = -119; o <= 119; ++o) {
        if (!off_ok(o)) continue;
        for (int k = F_BISHOP; k <= F_QUEEN; ++k)
            for (int dir = 0; dir < 8; ++dir) {
                const bool of_kind = k == F_QUEEN || (k == F_ROOK ? dir < 4 : dir >= 4);
                if (!of_kind) continue;
                int s = o;
                for (int n = 1; n <= 7; ++n) {
                    s += dir_tab[dir];
                    if (!off_ok(s)) break;
                    if (area_bits(k, s) != 0) {
                        t[k][o + 119] = uint8_t(t[k][o + 119] | (1u << dir));
                        break;
                    }
                }
            }
        for (int j = 0; j < 8; ++j) {
            const int s = o + dir_tab[8 + j];
            if (off_ok(s) && area_bits(F_KNIGHT, s) != 0)
                t[F_KNIGHT][o + 119] = uint8_t(t[F_KNIGHT][o + 119] | (1u << j));
        }
        for (int dir = 0; dir < 8; ++dir) {
            const int s = o + dir_tab[dir];
            if (!off_ok(s)) continue;
            const int r = off_row(s) < 0 ? -off_row(s) : off_row(s);
            const int c = off_col(s) < 0 ? -off_col(s) : off_col(s);
            if ((r > c ? r : c) == 2)
                t[F_KING][o + 119] = uint8_t(t[F_KING][o + 119] | (1u << dir));
        }
    }
    return t;
}
inline constexpr std::array<std::array<uint8_t, 239>, 6> m2_dirs_by_offset = make_dirs_by_offset();
// A king three files from F steps to distance 2 only towards it.
static_assert(m2_dirs_by_offset[F_KING][3 + 119] == (1u << 1 | 1u << 5 | 1u << 7));

// The directions 0..7 (row 0: dir_tab 0..7, row 1: the knight's jumps
// dir_tab 8..15) that lead from a playing field to another playing field.
constexpr bool on_playing(int fld) {
    return fld >= 0 && fld < BOARD_FIELDS && field_file(fld) >= 0 && field_file(fld) < 8 &&
           field_rank(fld) >= 0 && field_rank(fld) < 8;
}
constexpr std::array<std::array<uint8_t, BOARD_FIELDS>, 2> make_dirs_on_board() {
    std::array<std::array<uint8_t, BOARD_FIELDS>, 2> t{};
    for (int fld = 0; fld < BOARD_FIELDS; ++fld) {
        if (!on_playing(fld)) continue;
        for (int row = 0; row < 2; ++row)
            for (int j = 0; j < 8; ++j)
                if (on_playing(fld + dir_tab[8 * row + j]))
                    t[row][fld] = uint8_t(t[row][fld] | (1u << j));
    }
    return t;
}
inline constexpr std::array<std::array<uint8_t, BOARD_FIELDS>, 2> dirs_on_board =
    make_dirs_on_board();
// A knight in a corner has two jumps, a king on an edge five steps.
static_assert(dirs_on_board[1][132] == (1u << 4 | 1u << 6) && dirs_on_board[0][133] == 0x97);

inline int pawn_rank_base(int c) { return c == C_WHITE ? 1 : 6; }

// One use of the filter state: the helpers below read and build it.
struct M2Work {
    M2State& m2;
    PruneStats* stats;       // where the build and the candidate test count; null: they do not run
    double* cost = nullptr;  // the search's work counter, which the candidate test raises

    // ------------------------------------------------------------- m2_build

    void give_up() {
        const uint32_t all = side_mask(m2.a);
        m2.cand_pieces = all;
        m2.always = all;
    }

    void finish_build() {
        m2.built = true;
        m2.owner->m2_cand_pieces = m2.cand_pieces;
        m2.owner->m2_always = m2.always;
    }

    bool free_for_king(const Board& b, int fld) {
        const Field& f = b.b_f[fld];
        return (f.f_c == C_EMPTY || f.f_c == m2.a) && !(f.datt & side_mask(m2.a));
    }

    void build(const Board& b) {
        const uint32_t A = side_mask(m2.a);
        m2.cand_pieces = 0;
        // 1. Castling: with an empty path every move is tried; with one own
        // piece in the way, that piece's moves may open it.
        const int K = king_field(b, m2.a);
        for (int side = 0; side < 2; ++side) {
            if (!(b.b_castle[m2.a] & (1u << side))) continue;
            const int step = side == 0 ? 1 : -1, n = side == 0 ? 2 : 3;
            int own = 0, other = 0, own_idx = -1;
            for (int i = 1; i <= n; ++i) {
                const Field& f = b.b_f[K + i * step];
                if (f.f_c == m2.a) {
                    ++own;
                    own_idx = f.f_idx;
                } else if (f.f_c != C_EMPTY) {
                    ++other;
                }
            }
            if (own == 0 && other == 0) {
                ++stats->m2_fail_castle;
                give_up();
                finish_build();
                return;
            }
            if (own == 1 && other == 0) m2.always |= piece_bit(own_idx);
        }
        // 2. Nothing to filter.
        if (ml_count(*m2.att) == 0) {
            finish_build();
            return;
        }
        // 3.
        m2.D = king_field(b, m2.d);
        // 4. Flights and their escape values.
        int8_t verdict[25];  // -1 not judged, 0 no, else the value added
        for (auto& v : verdict) v = -1;
        int best = -1, best_val = 0;
        unsigned best_mask = 0;
        for (int i = 0; i < 8; ++i) {
            const int Fi = m2.D + dir_tab[i];
            if (!free_for_king(b, Fi)) continue;
            int val = (b.b_f[Fi].iatt & A) ? 1 : 4;
            unsigned mask = AREA_F;
            for (int j = 0; j < 8; ++j) {
                const int e = e25.idx[i][j];
                if (verdict[e] < 0) {
                    const int G = Fi + dir_tab[j];
                    const bool counts = G == m2.D || free_for_king(b, G);
                    verdict[e] = int8_t(!counts ? 0 : (b.b_f[G].iatt & A) ? 3 : 4);
                }
                if (verdict[e] > 0) {
                    val += verdict[e];
                    mask |= 1u << j;
                }
            }
            if (val > best_val) {
                best_val = val;
                best = Fi;
                best_mask = mask;
            }
        }
        // 5. The chosen flight.
        if (best < 0) {
            ++stats->m2_fail_noesc;
            give_up();
            finish_build();
            return;
        }
        ++stats->m2_esc_hist[best_val < ESC_HIST ? best_val : ESC_HIST - 1];
        m2.F = best;
        m2.fmask = best_mask;
        m2.roomy = best_val >= ROOMY_VALUE;
        m2.fpiece = b.b_f[best].f_c == m2.a ? b.b_f[best].f_idx : NO_PIECE;
        // 6. No square is set aside for line pieces between F and a defender
        // piece: such a piece may well take part in the mate (the defender
        // piece need not be able to capture along the line, and a piece that
        // covers without checking is not answered by its capture), so its cover
        // always counts: no walk, list or cover test sets a square aside.
        // 7. Cover pieces and the line table.
        m2.cover_pieces = m2.free_cover = 0;
        m2.cover_sq = 0;
        m2.att_pieces = 0;
        bool bishops = false, rooks = false, queens = false;
        for (int idx = m2.a * 16 + 15; idx >= m2.a * 16; --idx) {
            const int s = b.piece[idx];
            if (s < 0) continue;
            m2.att_pieces |= piece_bit(idx);
            const int k = b.b_f[s].f_f;
            bishops |= k == F_BISHOP;
            rooks |= k == F_ROOK;
            queens |= k == F_QUEEN;
            const unsigned c = cover_at(k, s - m2.F) & m2.fmask;
            if (!c) continue;
            m2.cover_pieces |= piece_bit(idx);
            m2.free_cover |= piece_bit(idx);
            m2.cover_sq |= c;
        }
        m2.line_fig = queens || (bishops && rooks) ? F_QUEEN
                      : bishops                    ? F_BISHOP
                      : rooks                      ? F_ROOK
                                                   : F_NONE;
        // 8.
        m2.cand_pieces = A;
        m2.list_built[0] = m2.list_built[1] = 0;
        m2.pool_n = 0;
        m2.ls_piece = m2.lf_piece = NO_PIECE;
        m2.ls_mask = m2.lf_mask = 0;
        finish_build();
    }

    // ------------------------------------------------------- coverage lists

    // A list under construction: its masks go to the end of the pool, one
    // list at a time, so the builder keeps count, last mask and squares itself.
    struct ListBuilder {
        int which, idx;
        int first = 0, n = 0, cap = 0;
        unsigned last = 0, joined = 0;
        bool done = false;
    };

    void list_open(ListBuilder& lb) {
        lb.first = m2.pool_n;
        lb.cap = lb.which == LIST_VACATE ? VACATE_MAX : MOVE_MAX;
    }

    // Appends a mask when it adds a square to the last one; a mask of the whole
    // free area replaces the list and ends it.
    inline void list_add(ListBuilder& lb, unsigned mask) {
        if (lb.done || !(mask & ~lb.last)) return;
        if (mask == m2.fmask) {
            m2.pool[lb.first] = uint16_t(mask);
            lb.n = 1;
            m2.pool_n = lb.first + 1;
            lb.last = lb.joined = mask;
            lb.done = true;
            return;
        }
        if (lb.n >= lb.cap || m2.pool_n >= POOL_SIZE) panic("m2 mask pool full");
        m2.pool[m2.pool_n++] = uint16_t(mask);
        ++lb.n;
        lb.last = mask;
        lb.joined |= mask;
    }

    void list_close(const ListBuilder& lb) {
        m2.list_built[lb.which] |= piece_bit(lb.idx);
        const int n = lb.n;
        m2.start[lb.which][lb.idx] = int16_t(n ? lb.first : NO_LIST);
        m2.count[lb.which][lb.idx] = int16_t(n);
        m2.joined[lb.which][lb.idx] = uint16_t(lb.joined);
        ++stats->m2_len[lb.which][n < LEN_HIST ? n : LEN_HIST];
    }

    // The lines other free cover pieces get through x when the piece on x moves.
    unsigned opened_part(const Board& b, int x, int mover_idx) {
        const unsigned LC = m2.cover_sq & m2.fmask;
        if (!LC || m2.line_fig == F_NONE) return 0;
        if (!(b.b_f[x].datt & m2.free_cover & ~piece_bit(mover_idx))) return 0;
        return cover_at(m2.line_fig, x - m2.F) & LC;
    }

    unsigned mask_at(int k, int s, unsigned ah) { return (cover_at(k, s - m2.F) | ah) & m2.fmask; }

    bool empty_or_d(const Board& b, int s) { return s == m2.D || b.b_f[s].f_c == C_EMPTY; }

    void build_vacate(const Board& b, int P, int fr) {
        ListBuilder lb{LIST_VACATE, P, 0, 0, 0, 0, 0, false};
        list_open(lb);
        const uint32_t A = side_mask(m2.a);
        // Pieces attacking fr continue through it.
        // In index order, lowest first: the order of the list's masks.
        for (uint32_t att = b.b_f[fr].datt & A; att && !lb.done; att &= att - 1) {
            const int qi = std::countr_zero(att);
            const int q = b.piece[qi];
            const int k = b.b_f[q].f_f;
            const unsigned ah = opened_part(b, q, qi);
            if (k == F_KNIGHT || k == F_KING) {
                list_add(lb, mask_at(k, fr, ah));
            } else if (is_line_fig(k)) {
                const int dir = dir_of_diff(fr - q);
                if (dir < 0 || dir > 7) continue;
                for (int s = fr;; s += dir_tab[dir]) {
                    const Field& f = b.b_f[s];
                    if (f.f_c == C_BORDER) break;
                    if (f.f_c == m2.a && s != fr) break;  // D holds a defender
                    list_add(lb, mask_at(k, s, ah));
                    if (f.f_c == m2.d && s != m2.D) break;
                }
            }
        }
        // The pawn behind fr may step onto it.
        const int fwd = pawn_fwd[m2.a];
        const int promo_rank = m2.a == C_WHITE ? 7 : 0, base_rank = m2.a == C_WHITE ? 1 : 6;
        const int pb = fr - fwd;
        if (!lb.done && pb != m2.F && b.b_f[pb].f_c != C_BORDER) {
            const Field& f = b.b_f[pb];
            if (f.f_c == m2.a && f.f_f == F_PAWN) {
                const unsigned ah = opened_part(b, pb, f.f_idx);
                if (field_rank(fr) == promo_rank) {
                    list_add(lb, mask_at(F_QUEEN, fr, ah));
                    list_add(lb, mask_at(F_KNIGHT, fr, ah));
                } else {
                    list_add(lb, mask_at(F_PAWN, fr, ah));
                    const int two = fr + fwd;
                    if (field_rank(pb) == base_rank && two != m2.F && b.b_f[two].f_c != C_BORDER &&
                        empty_or_d(b, two))
                        list_add(lb, mask_at(F_PAWN, two, ah));
                }
            } else if (empty_or_d(b, pb)) {
                const int pp = pb - fwd;
                if (pp != m2.D && pp != m2.F && b.b_f[pp].f_c == m2.a && b.b_f[pp].f_f == F_PAWN &&
                    field_rank(pp) == base_rank)
                    list_add(lb, mask_at(F_PAWN, fr, opened_part(b, pp, b.b_f[pp].f_idx)));
            }
        }
        list_close(lb);
    }

    // Walks one line from x (excluded); D counts as empty, an own piece ends
    // the walk before it, a defender piece after it.
    template <class Visit>
    void walk_line(const Board& b, int x, int dir, Visit visit) {
        for (int s = x + dir_tab[dir];; s += dir_tab[dir]) {
            const Field& f = b.b_f[s];
            if (f.f_c == C_BORDER) return;
            if (f.f_c == m2.a) return;  // never D, which holds the defending king
            if (visit(s)) return;
            if (f.f_c == m2.d && s != m2.D) return;
        }
    }

    void build_move(const Board& b, int Q) {
        ListBuilder lb{LIST_MOVE, Q, 0, 0, 0, 0, 0, false};
        list_open(lb);
        const int x = b.piece[Q];
        const int k = b.b_f[x].f_f;
        const unsigned ah = opened_part(b, x, Q);
        const int o = x - m2.F;
        if (k == F_PAWN) {
            const int fwd = pawn_fwd[m2.a];
            const int promo_rank = m2.a == C_WHITE ? 7 : 0, base_rank = m2.a == C_WHITE ? 1 : 6;
            auto arrive = [&](int s) {
                if (field_rank(s) == promo_rank) {
                    list_add(lb, mask_at(F_QUEEN, s, ah));
                    list_add(lb, mask_at(F_KNIGHT, s, ah));
                } else {
                    list_add(lb, mask_at(F_PAWN, s, ah));
                }
            };
            for (int c = 0; c < 2; ++c) {
                const int s = x + pawn_att[m2.a][c];
                if (b.b_f[s].f_c == m2.d && s != m2.D) arrive(s);
            }
            const int s1 = x + fwd;
            if (b.b_f[s1].f_c != C_BORDER && empty_or_d(b, s1)) {
                arrive(s1);
                const int s2 = s1 + fwd;
                if (field_rank(x) == base_rank && empty_or_d(b, s2)) arrive(s2);
            }
        } else {
            const int first_dir = k == F_KNIGHT ? 8 : 0;
            const unsigned dirs = dirs_on_board[k == F_KNIGHT][x] & m2_dirs_by_offset[k][o + 119];
            for (int j = 0; j < 8 && !lb.done; ++j) {
                if (!(dirs & (1u << j))) continue;
                if (is_line_fig(k)) {
                    walk_line(b, x, j, [&](int s) {
                        list_add(lb, mask_at(k, s, ah));
                        return lb.done;
                    });
                } else {
                    const int s = x + dir_tab[first_dir + j];
                    if (b.b_f[s].f_c != m2.a) list_add(lb, mask_at(k, s, ah));
                }
            }
            // Any move of the piece opens the lines through x, also one in a
            // direction that reaches nothing of the area itself.
            if (lb.n == 0) list_add(lb, ah & m2.fmask);
        }
        list_close(lb);
    }

    // The masks of a built list; count 0 when empty.
    const uint16_t* list_masks(int which, int idx, int& n) {
        n = m2.count[which][idx];
        return n ? m2.pool + m2.start[which][idx] : nullptr;
    }

    bool list_contains(int which, int idx, unsigned area) {
        if (area & ~unsigned(m2.joined[which][idx])) return false;
        int n;
        const uint16_t* p = list_masks(which, idx, n);
        for (int i = 0; i < n; ++i)
            if (!(area & ~unsigned(p[i]))) return true;
        return false;
    }

    // ------------------------------------------------- single-piece coverage

    // Fields strictly between from and to (on a line) are empty, fr and D
    // counting as empty.
    bool path_clear(const Board& b, int from, int to, int dir, int fr) {
        for (int s = from + dir_tab[dir]; s != to; s += dir_tab[dir])
            if (s != fr && s != m2.D && b.b_f[s].f_c != C_EMPTY) return false;
        return true;
    }

    // Can the piece of figure k on s reach t with one move (fr and D empty)?
    bool reaches(const Board& b, int k, int s, int t, int fr) {
        const int dd = t - s;
        if (dd < -119 || dd > 119 || dd == 0) return false;
        const int dir = dir_of_diff(dd);
        switch (k) {
            case F_PAWN: return m2_reaches(s, t, F_PAWN, m2.a, false) >= 0;
            case F_KNIGHT: return dir >= 8;
            case F_KING: return dir >= 0 && dir < 8 && dd == dir_tab[dir];
            default: return dir_of_fig(k, dir) && path_clear(b, s, t, dir, fr);
        }
    }

    int outcome(M2Outcome o) {
        ++stats->m2_outcome[o];
        return o == M2C_SUCC ? RC_M2_MOVE : M2_EXECUTE;
    }

    void always_add(uint32_t bits) {
        m2.always |= bits;
        m2.owner->m2_always |= bits;
    }

    bool piece_cover(const Board& b, unsigned area, int F, int kind, int s, int D, int fr,
                     const uint64_t* between) {
        (void)D;
        const MatePat& mp = mate_pat[area];
        const int n = mp.mp_cnt[kind];
        if (n > 0) {
            for (int i = 0; i < n; ++i) {
                const int t = F + mp.mp_pos[kind][i];
                if (t < 0 || t >= BOARD_FIELDS || b.b_f[t].f_c == C_BORDER) continue;
                if (t != fr && b.b_f[t].f_c == m2.a) continue;
                if (is_line_fig(kind) && between && (*between & sq_bit(b, t))) continue;
                if (reaches(b, kind, s, t, fr)) return true;
            }
            return false;
        }
        if (!is_line_fig(kind)) return true;
        for (int dir = 0; dir < 8; ++dir) {
            if (!dir_of_fig(kind, dir)) continue;
            for (int t = s + dir_tab[dir];; t += dir_tab[dir]) {
                const Field& f = b.b_f[t];
                if (f.f_c == C_BORDER) break;
                const bool empty = t == fr || t == m2.D || f.f_c == C_EMPTY;
                if (!empty && f.f_c == m2.a) break;
                if (!(between && (*between & sq_bit(b, t))) && !(area & ~cover_at(kind, t - F)))
                    return true;
                if (!empty) break;
            }
        }
        return false;
    }

    bool promo_cover(const Board& b, unsigned area, int F, int s, int D, int fr,
                     const uint64_t* between) {
        const unsigned figs = mate_pat[area].mp_figs;
        const bool queen = figs & (1u << F_QUEEN), knight = figs & (1u << F_KNIGHT);
        if (!queen && !knight) return false;
        auto promotes_on = [&](int t) {
            if (queen && !(area & ~cover_at(F_QUEEN, t - F)) &&
                !(between && (*between & sq_bit(b, t))))
                return true;
            return knight && !(area & ~cover_at(F_KNIGHT, t - F));
        };
        const int push = s + pawn_fwd[m2.a];
        if (push != F && (push == D || push == fr || b.b_f[push].f_c == C_EMPTY) &&
            promotes_on(push))
            return true;
        for (int c = 1; c >= 0; --c) {
            const int t = s + pawn_att[m2.a][c];
            if (t != D && t != fr && b.b_f[t].f_c == m2.d && promotes_on(t)) return true;
        }
        return false;
    }
    int cand(const Board& b, const Move& w, M2Masks& masks) {
        const int P = w.m_idx;
        const uint32_t pbit = piece_bit(P);
        // 1. The frame's own sets decide first.
        if (masks.m2_always & pbit) return M2_EXECUTE;
        if (!(masks.m2_cand_pieces & pbit)) return RC_M2_PIECE;
        // 2.
        *cost += 1;
        if (m2.owner != &masks) panic("m2_cand without m2_enter");
        if (!m2.built) {
            build(b);
            if (!(masks.m2_cand_pieces & pbit)) return RC_M2_MOVE;
        }
        // 3.
        if (m2.always & pbit) return outcome(M2C_DUNNO);
        const int fr = w.m_from, to = w.m_to, k = w.m_fig;
        const int F = m2.F, D = m2.D;
        const int pf = b.b_f[fr].f_f;
        const uint32_t A = side_mask(m2.a);
        // 4. En passant.
        if (pf == F_PAWN && b.b_ep >= 0 && b.b_f[to].f_c == C_EMPTY &&
            field_file(to) != field_file(fr))
            return outcome(M2C_EP);
        // 5. A line through fr onto F or onto the king opens.
        const int fr_dir = dir_of_diff(fr - F);
        if (fr_dir >= 0 && fr_dir < 8 && (m2.cover_sq & AREA_F) &&
            (b.b_f[fr].datt & m2.free_cover & (b.b_f[F].iatt | b.b_f[D].iatt)))
            return outcome(M2C_ILLF);
        // 6. The moved piece attacks F from to.
        {
            const int dd = F - to;
            const int dir = dd >= -119 && dd <= 119 && dd != 0 ? dir_of_diff(dd) : -1;
            bool hit = false;
            if (k == F_KNIGHT)
                hit = dir >= 8;
            else if (k == F_KING)
                hit = king_dist(to, F) == 1;
            else if (k == F_PAWN)
                hit = m2_reaches(to, F, F_PAWN, m2.a, true) >= 0;
            else if (dir_of_fig(k, dir))
                hit = path_clear(b, to, F, dir, fr);
            if (hit) return outcome(M2C_ILLT);
        }
        // 7.
        if (m2.roomy) return outcome(M2C_SUCC);
        // 8. Lines w opens through fr.
        unsigned area = m2.fmask;
        if ((b.b_f[fr].datt & m2.free_cover) && m2.line_fig != F_NONE)
            area &= ~(m2.cover_sq & cover_at(m2.line_fig, fr - F));
        // 9.
        if (!area) return outcome(M2C_FROM);
        if (P == m2.ls_piece && !(area & ~m2.ls_mask)) {
            always_add(pbit);
            return outcome(M2C_OTHR);
        }
        // 10. The moved piece itself, on to.
        if (to != F) {
            const bool capture = b.b_f[to].f_c != C_EMPTY;
            if (capture && (b.b_f[to].datt & m2.cover_pieces & ~pbit)) {
                area &= ~cover_at(F_QUEEN, to - F);
                if (!area) return outcome(M2C_BEAT);
            }
            const int before_promo = m2.a == C_WHITE ? 6 : 1;
            if (pf == F_PAWN && k == F_PAWN && field_rank(to) == before_promo) {
                if (promo_cover(b, area, F, to, D, fr, nullptr)) return outcome(M2C_MOVE);
            } else if ((mate_pat[area].mp_figs & (1u << k)) &&
                       piece_cover(b, area, F, k, to, D, fr, nullptr)) {
                return outcome(M2C_MOVE);
            }
        }
        // 11. What the moved piece covers from to.
        area &= ~cover_at(k, to - F);
        if (!area) return outcome(M2C_FRST);
        // 12. Lines through the vacated field.
        if (P == m2.ls_piece && !(area & ~m2.ls_mask)) return outcome(M2C_OTHR);
        if (!(m2.list_built[LIST_VACATE] & pbit)) {
            build_vacate(b, P, fr);
            int n;
            const uint16_t* p = list_masks(LIST_VACATE, P, n);
            if (n && p[0] == m2.fmask) {
                always_add(pbit);
                return outcome(M2C_THRU);
            }
        }
        if (list_contains(LIST_VACATE, P, area)) return outcome(M2C_THRU);
        // 13.
        if (P == m2.lf_piece && !(m2.lf_mask & ~area)) return outcome(M2C_SUCC);
        // 14. Another piece's mating move.
        const uint32_t others =
            m2.att_pieces & ~pbit & (m2.fpiece == NO_PIECE ? ~0u : ~piece_bit(m2.fpiece));
        if (!others) return outcome(M2C_SUCC);
        // In index order, lowest first; a piece dropped on the way is only ever
        // the one just looked at.
        for (uint32_t rest = others & m2.att_pieces; rest; rest &= rest - 1) {
            const int Q = std::countr_zero(rest);
            if (!(m2.list_built[LIST_MOVE] & piece_bit(Q))) {
                build_move(b, Q);
                int n;
                const uint16_t* p = list_masks(LIST_MOVE, Q, n);
                if (n == 0) {
                    m2.att_pieces &= ~piece_bit(Q);
                    continue;
                }
                if (p[0] == m2.fmask) {
                    always_add(A & ~piece_bit(Q));
                    return outcome(M2C_REST);
                }
            }
            if (area & ~unsigned(m2.joined[LIST_MOVE][Q])) continue;
            int n;
            const uint16_t* p = list_masks(LIST_MOVE, Q, n);
            for (int i = 0; i < n; ++i)
                if (!(area & ~unsigned(p[i]))) {
                    m2.ls_piece = P;
                    m2.ls_mask = p[i];
                    return outcome(M2C_REST);
                }
        }
        // 15.
        m2.lf_piece = P;
        m2.lf_mask = area;
        return outcome(M2C_SUCC);
    }
};

}  // namespace

int m2_reaches(int from, int to, int kind, int colour, bool captures_only) {
    const int dd = to - from;
    if (dd < -119 || dd > 119 || dd == 0) return -1;
    const int dir = dir_of_diff(dd);
    switch (kind) {
        case F_PAWN:
            if (dd == pawn_att[colour][0] || dd == pawn_att[colour][1]) return dir;
            if (captures_only) return -1;
            if (dd == pawn_fwd[colour]) return dir;
            if (dd == 2 * pawn_fwd[colour] && field_rank(from) == pawn_rank_base(colour))
                return dir;
            return -1;
        case F_KNIGHT: return dir >= 8 ? dir : -1;
        case F_KING: return dir >= 0 && dir < 8 && dd == dir_tab[dir] ? dir : -1;
        default: return dir_of_fig(kind, dir) ? dir : -1;
    }
}

void m2_enter(M2State& m2, const Board& b, const Movelist& att, M2Masks& masks) {
    if (m2.owner) panic("missing m2_leave");
    masks.m2_cand_pieces = 0xffffffffu;
    masks.m2_always = 0;
    m2.owner = &masks;
    m2.att = &att;
    m2.built = false;
    m2.a = b.tomove;
    m2.d = b.tomove ^ 1;
    m2.always = 0;
    m2.cand_pieces = 0;
}

void m2_leave(M2State& m2) {
    if (!m2.owner) return;
    m2.owner->m2_always = 0xffffffffu;
    m2.owner = nullptr;
    m2.att = nullptr;
}

bool m2_piece_cover(M2State& m2, const Board& b, unsigned area, int F, int kind, int s, int D,
                    int fr, const uint64_t* between) {
    return M2Work{m2, nullptr}.piece_cover(b, area, F, kind, s, D, fr, between);
}

bool m2_promo_cover(M2State& m2, const Board& b, unsigned area, int F, int s, int D, int fr,
                    const uint64_t* between) {
    return M2Work{m2, nullptr}.promo_cover(b, area, F, s, D, fr, between);
}

int m2_cand(M2State& m2, PruneStats& stats, double& cost, const Board& b, const Move& w,
            M2Masks& masks) {
    return M2Work{m2, &stats, &cost}.cand(b, w, masks);
}
