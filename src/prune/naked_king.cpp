// The three material tests for a side down to its king and one piece.
#include "prune/naked_king.h"

#include <algorithm>
#include <cstdlib>

#include "board/tables.h"
#include "ground/panic.h"
#include "input/job.h"

namespace {

// Rule flags of the naked-king bound.
constexpr int NK_NEVER = 1;        // the goal is never possible
constexpr int NK_EDGE = 2;         // the defending king must reach the edge
constexpr int NK_CORNER = 4;       // ... or a corner
constexpr int NK_FORMULA = 8;      // the distance formula applies
constexpr int NK_FORMULA_CR = 16;  // ... with the corner refinement
constexpr int NK_ONLY_NOW = 32;    // possible only with the king there: it must walk first
constexpr int NK_SPARE = 64;       // carries no rule

// [mate, stalemate][pawn, knight, bishop, rook, queen]
//
// Stalemate with a queen needs no help from the attacking king (a queen
// alone stalemates a king in the corner), and a pawn may become a queen:
// there the distance formula, built on the king's approach, overstates
// the length, so these two get no bound.  A knight stalemates a bare king
// only in a corner and a bishop only on the edge, but the defending king
// can be driven there: the bound is the walk it needs, not "never".
constexpr int naked_rules[2][5] = {
    {NK_SPARE | NK_FORMULA | NK_EDGE, NK_NEVER, NK_NEVER, NK_FORMULA | NK_EDGE,
     NK_FORMULA | NK_EDGE},
    {0, NK_ONLY_NOW | NK_CORNER | NK_EDGE, NK_ONLY_NOW | NK_FORMULA_CR | NK_EDGE,
     NK_FORMULA | NK_CORNER | NK_EDGE, 0},
};
static_assert(naked_rules[1][1] == 38 && naked_rules[1][2] == 50 && naked_rules[1][3] == 14);
static_assert(naked_rules[0][0] == 74 && naked_rules[0][3] == 10 && naked_rules[1][4] == 0);

// Distance of a file or rank from the nearer border.
constexpr int border_steps[8] = {0, 1, 2, 3, 3, 2, 1, 0};

bool on_line_dir(int n) { return n >= 0 && n < 8; }
bool orthogonal(int n) { return n >= 0 && n < 4; }

// The highest-numbered piece of colour c on the board other than its king,
// or -1.
int last_piece(const Board& b, int c) {
    for (int i = b.max_piece[c] - 1; i > KING_IDX; --i)
        if (b.piece[c * 16 + i] >= 0) return c * 16 + i;
    return -1;
}

// A piece of colour a attacks field t and x-rays field k.
bool pins_through(const Board& b, int t, int k, int a) {
    return (b.b_f[t].datt & b.b_f[k].iatt & side_mask(a)) != 0;
}

}  // namespace

int corner_dist(int field) {
    return std::max(border_steps[field_file(field)], border_steps[field_rank(field)]);
}

int edge_dist(int field) {
    return std::min(border_steps[field_file(field)], border_steps[field_rank(field)]);
}

int naked_bound(const PruneSwitches& switches, int jobtype, const Board& b) {
    if (!switches.naked_bound) return 0;
    const int a = b.tomove, d = a ^ 1;
    int kind = -1;
    for (int fig = F_PAWN; fig <= F_QUEEN && kind < 0; ++fig)
        if (b.fig_cnt[a][fig] > 0) kind = fig;
    if (kind < 0) return 0;
    int row;
    if (jobtype == JT_MATE)
        row = 0;
    else if (jobtype == JT_STALE)
        row = 1;
    else
        return 0;
    const int flags = naked_rules[row][kind];
    const int D = king_field(b, d), A = king_field(b, a);

    if (flags & NK_NEVER) return 64;
    if (flags & NK_ONLY_NOW) {
        // One defender move per attacker move but the last.
        const int walk = (flags & NK_CORNER) ? corner_dist(D) : edge_dist(D);
        return walk > 0 ? walk + 1 : -1;
    }
    if (!(flags & (NK_EDGE | NK_CORNER)) || !(flags & (NK_FORMULA | NK_FORMULA_CR))) return 0;

    const int df = field_file(D), dr = field_rank(D);
    const int af = field_file(A), ar = field_rank(A);
    const int approach = std::max({0, std::abs(af - df) / 2 - 1, std::abs(ar - dr) / 2 - 1});
    const int fx = std::min(7 - std::min(df, af + 3), std::max(df, af - 3));
    const int fy = std::min(7 - std::min(dr, ar + 3), std::max(dr, ar - 3));
    int e;
    if (flags & NK_CORNER) {
        e = std::max(fx, fy);
    } else {
        e = std::min(fx, fy);
        if ((flags & NK_FORMULA_CR) && e > approach) e = std::min(e, corner_dist(D));
    }
    return std::max(approach, e) + 1;
}

bool att_naked(const PruneSwitches& switches, PruneStats& stats, const Board& b) {
    if (!switches.att_naked) return false;
    const int d = b.tomove, a = d ^ 1;
    ++stats.naked_calls;
    if (b.b_cnt[a] != 2) return false;
    const int p_idx = last_piece(b, a);
    if (p_idx < 0) return false;
    const int P = b.piece[p_idx];
    const uint32_t on_p = b.b_f[P].datt;
    const uint32_t X = on_p & side_mask(d);

    // The piece is taken at once: by a piece other than the king, or by
    // the king when nothing defends it.
    if (X && ((X & ~king_bit(d)) || (on_p & ~X) == 0)) {
        ++stats.naked_succ;
        return true;
    }

    // Or a line piece pins it to its king and takes it later.
    if (b.b_cnt[d] < 2) return false;
    const int K = king_field(b, a), Kd = king_field(b, d);
    const int n = dir_of_diff(P - K);
    if (!on_line_dir(n)) return false;
    const int step = dir_tab[n];
    for (int f = K + step; f != P; f += step)
        if (b.b_f[f].f_c != C_EMPTY) return false;
    const bool ortho = orthogonal(n);
    if (!(b.fig_cnt[d][F_QUEEN] > 0 || (ortho ? b.fig_cnt[d][F_ROOK] : b.fig_cnt[d][F_BISHOP]) > 0))
        return false;
    if (b.b_f[Kd].datt & side_mask(a)) return false;
    if (b.b_f[P + step].f_c != C_EMPTY) return false;

    const uint32_t p_bit = 1u << p_idx;
    for (int y = P + step; b.b_f[y].f_c == C_EMPTY; y += step) {
        const uint32_t by_d = b.b_f[y].datt & side_mask(d);
        for (uint32_t s = by_d; s; s &= s - 1) {
            const int m = __builtin_ctz(s);
            const int mf = b.piece[m];
            const int fig = b.b_f[mf].f_f;
            bool qualifies;
            if (fig == F_QUEEN)
                qualifies = true;
            else if ((fig == F_ROOK && ortho) || (fig == F_BISHOP && !ortho))
                qualifies = (b.b_f[mf].datt & b.b_f[Kd].iatt) == 0;
            else
                qualifies = false;
            if (!qualifies) continue;
            const bool p_takes = (b.b_f[y].datt & p_bit) && by_d == (1u << m);
            if (p_takes) continue;
            ++stats.naked_indir;
            ++stats.naked_succ;
            return true;
        }
    }
    return false;
}

bool sm_has_tfac(const PruneSwitches& switches, PruneStats& stats, const Board& b) {
    if (!switches.sm_tfac) return false;
    const int d = b.tomove, a = d ^ 1;
    ++stats.smtfac_calls;
    if (b.b_cnt[d] != 2 || b.fig_cnt[d][F_QUEEN] != 1) return false;
    const int K = king_field(b, d);
    if (b.b_f[K].datt & side_mask(a)) return false;
    const int q_idx = last_piece(b, d);
    if (q_idx < 0) panic("sm_has_tfac: can't find piece");
    const int Q = b.piece[q_idx];
    if (on_line_dir(dir_of_diff(Q - K)) && pins_through(b, Q, K, a)) return false;
    const int A = king_field(b, a);
    if (on_line_dir(dir_of_diff(A - K)) && pins_through(b, A, K, a)) return false;
    for (int i = 7; i >= 0; --i) {
        const uint32_t by_d = b.b_f[A + dir_tab[i]].datt & side_mask(d);
        if (by_d && !(by_d & king_bit(d))) {
            ++stats.smtfac_succ;
            return true;
        }
    }
    return false;
}
