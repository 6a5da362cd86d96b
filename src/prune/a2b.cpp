// The pawn-ending bound: for each flight square of the defending king, and
// for each corner block of three such squares, how many moves the fastest
// pawn needs before it can take that square away.  A mate needs them all.
#include "prune/a2b.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "board/names.h"
#include "board/position_output.h"
#include "board/tables.h"
#include "ground/options.h"

namespace {

constexpr int A2B_MAX = 63;       // the bound never exceeds this
constexpr int NO_SQ = -1;         // an unused slot, no excluded pawn, a used-up king
constexpr int TRACE_EVERY = 888;  // calls between two traced ones
constexpr long E_A2B_TRACE = 4;   // -e bit of the trace

// The king steps from the defending king, in the order flights are tried.
constexpr int flight_steps[8] = {1, -1, 16, -16, 17, -17, -15, 15};
// The four corner blocks of three king steps.
constexpr int corner_blocks[4][3] = {{1, 16, 17}, {1, -16, -15}, {-1, 16, 15}, {-1, -16, -17}};

// Squares of the defending king's area that a pawn must take away: a
// single flight (X, D) or a corner block (S1, S2, S3, D).
struct Targets {
    int sq[4];
    int n;  // slots used: 2 or 4
};

// The pawn geometry of colour a.
struct PawnDirs {
    int fwd, c1, c2;  // forward step, capture offsets in the order tried
    int promo_rank, base_rank, pre_promo_rank;
};
constexpr PawnDirs pawn_dirs[2] = {{16, 15, 17, 7, 1, 6}, {-16, -17, -15, 0, 6, 1}};

bool holds(const Board& b, int s, int colour, int fig) {
    return b.b_f[s].f_c == colour && b.b_f[s].f_f == fig;
}

bool is_line(int s, int t) {
    const int n = dir_of_diff(t - s);
    return n >= 0 && n < 8;
}
bool has_dir(int s, int t) { return dir_of_diff(t - s) >= 0; }

int pawns_besides(const Board& b, int a, int excluded) {
    return b.fig_cnt[a][F_PAWN] - (excluded != NO_SQ ? 1 : 0);
}

// Moves until the pawn on p takes away the targets; at most cap.  K is the
// attacker king's square while the king may still help, NO_SQ after.
int pawn_run(const Board& b, int a, int p, const Targets& L, int K, int excluded, int cap) {
    const PawnDirs& pd = pawn_dirs[a];
    const int d = a ^ 1;
    int c = cap;
    int count = 0;
    bool dbl = false;
    if (c <= 0) return c;
    while (count < c) {
        // Queened: the new queen covers the targets on its lines.
        if (field_rank(p) == pd.promo_rank) {
            int lines = 0;
            for (int i = 0; i < L.n; ++i) lines += is_line(p, L.sq[i]);
            if (L.n == 2) {
                const bool l0 = is_line(p, L.sq[0]), l1 = is_line(p, L.sq[1]);
                if (K != NO_SQ) {
                    if (!(has_dir(p, L.sq[0]) && has_dir(p, L.sq[1]) && l0 == l1)) ++count;
                } else if (!l0 && !l1) {
                    ++count;
                }
            } else if (K != NO_SQ) {
                if (lines < 4) ++count;
            } else if (lines < 2) {
                ++count;
            }
            return std::min(count, c);
        }
        // Captures: onto a target, or of a defender piece on the way.
        for (const int off : {pd.c1, pd.c2}) {
            const int y = p + off;
            for (const int t : L.sq)
                if (t == y) return std::min(count + (K != NO_SQ ? 1 : 0), c);
            if (b.b_f[y].f_c == d && b.b_f[y].f_f != F_KING && count + 1 < c) {
                const int g = pawn_run(b, a, y, L, K, excluded, c - count - 1);
                c = std::min(c, count + g + 1);
            }
        }
        // Push.
        const int from = p;
        p += pd.fwd;
        const Field& f = b.b_f[p];
        if (f.f_c == C_EMPTY || p == excluded || (f.f_c == d && f.f_f == F_KING)) {
            if (K != NO_SQ && (p == L.sq[0] || p == L.sq[1] || p == L.sq[2])) {
                const int m = king_dist(K, p);
                if (m >= 2) {
                    count += pawns_besides(b, a, excluded) > 1 ? 1 : m - 1;
                    K = NO_SQ;
                }
            }
        } else if (f.f_c == a) {
            if (f.f_f != F_KING) return c;
            if (K != NO_SQ) {
                ++count;
                K = NO_SQ;
            }
        } else if (f.f_c == d) {
            if (f.f_f == F_QUEEN) return c;
            if (K != NO_SQ) {
                count += king_dist(K, p) + 1;
                K = NO_SQ;
            }
        } else {
            return c;  // the border
        }
        // The second half of a double step is free.
        if (dbl) {
            dbl = false;
        } else {
            ++count;
            dbl = field_rank(from) == pd.base_rank;
        }
    }
    return c;
}

// The fastest pawn of a other than the excluded one, at most cap e; returns
// at once with a run that cannot raise the caller's best c.
int best_pawn(const Board& b, int a, const Targets& L, int A, int excluded, int e, int c,
              int debug) {
    if (debug) {
        std::printf("\n\t");
        for (int i = 0; i < L.n; ++i) square_print(L.sq[i]);
        if (excluded != NO_SQ) {
            std::printf(" -");
            square_print(excluded);
        }
        std::printf(":");
    }
    for (int i = b.max_piece[a] - 1; i >= 0; --i) {
        const int s = b.piece[a * 16 + i];
        if (s < 0 || s == excluded || b.b_f[s].f_f != F_PAWN) continue;
        const int r = pawn_run(b, a, s, L, A, excluded, e);
        if (debug) {
            std::printf(" ");
            square_print(s);
            std::printf("=%d", r);
        }
        if (r < e) {
            if (r <= c) return r;
            e = r;
        }
    }
    return e;
}

// The best bound c raised by what the targets L need.  covering: the one
// attacker piece already attacking a corner block, -1 none.
int area(const Board& b, const Targets& L, int covering, int A, int c, int debug) {
    const int a = b.tomove, D = L.sq[L.n - 1];
    const int q_sq = covering >= 0 ? b.piece[covering] : NO_SQ;
    if (q_sq != NO_SQ && !a2b_pawn_weak(b, D, q_sq, A)) return c;

    // The attacker king alone may be quicker to take a single flight.
    int e = A2B_MAX;
    if (L.n == 2) {
        const int dx = king_dist(A, L.sq[0]), dd = king_dist(A, D);
        if (dx < dd)
            e = (dx & 1) ? dx + 1 : dx;
        else if (dd < dx)
            e = (dd & 1) ? dd : dd + 1;
        else
            e = dx;
        if (c >= e) return c;
    }

    if (q_sq == NO_SQ) {
        bool weak_found = false;
        for (int i = L.n - 2; i >= 0; --i) {
            const int r = L.sq[i];
            if (!holds(b, r, a, F_PAWN)) continue;
            if (debug) {
                std::printf(" [");
                square_print(D);
                std::printf("x");
                square_print(r);
                std::printf("=");
            }
            if (a2b_pawn_weak(b, D, r, A)) {
                weak_found = true;
                if (debug) std::printf("y]");
                const int f = best_pawn(b, a, L, A, r, e, c, debug);
                if (f > c) {
                    c = f;
                    if (debug) std::printf("!");
                }
            } else if (debug) {
                std::printf("n]");
            }
        }
        if (weak_found) return c;
    }
    const int f = best_pawn(b, a, L, A, q_sq, e, c, debug);
    if (f > c) {
        c = f;
        if (debug) std::printf("!");
    }
    return c;
}

}  // namespace

int king_dist(int s, int t) {
    return std::max(std::abs(field_rank(s) - field_rank(t)),
                    std::abs(field_file(s) - field_file(t)));
}

bool pawn_can_reach(const Board& b, int a, int s) {
    const PawnDirs& pd = pawn_dirs[a];
    const Field& f = b.b_f[s];
    if (f.f_c == C_EMPTY) {
        if (holds(b, s - pd.fwd, a, F_PAWN)) return true;
        const int s2 = s - 2 * pd.fwd;
        return b.b_f[s - pd.fwd].f_c == C_EMPTY && holds(b, s2, a, F_PAWN) &&
               field_rank(s2) == pd.base_rank;
    }
    return f.f_c == (a ^ 1) && (holds(b, s - pd.c1, a, F_PAWN) || holds(b, s - pd.c2, a, F_PAWN));
}

bool a2b_pawn_weak(const Board& b, int D, int P, int A) {
    const int a = b.tomove, d = a ^ 1;
    const PawnDirs& pd = pawn_dirs[a];
    const Field* f = b.b_f;
    if (f[P].datt & side_mask(a)) return false;  // protected
    if (king_dist(D, P) != 1 || king_dist(A, P) <= 2) return false;
    if (f[P + pd.c1].f_c == d || f[P + pd.c2].f_c == d) return false;  // it can capture
    const int ahead = P + pd.fwd;
    if (f[ahead].f_c == C_EMPTY && (king_dist(D, ahead) != 1 || (f[ahead].datt & side_mask(a))))
        return false;
    if (field_rank(P) == pd.base_rank && f[ahead].f_c == C_EMPTY &&
        f[ahead + pd.fwd].f_c == C_EMPTY)
        return false;
    if (b.fig_cnt[a][F_PAWN] <= 1) return true;
    // A pawn about to queen may come to protect it.
    for (int file = 0; file < 8; ++file) {
        const int p = field_at(file, pd.pre_promo_rank);
        if (!holds(b, p, a, F_PAWN)) continue;
        if (f[p + pd.fwd].f_c == C_EMPTY && has_dir(p, P - pd.fwd)) return false;
        if (f[p + pd.c1].f_c == d && has_dir(p, P - pd.c1)) return false;
        if (f[p + pd.c2].f_c == d && has_dir(p, P - pd.c2)) return false;
    }
    return !pawn_can_reach(b, a, P - pd.c1) && !pawn_can_reach(b, a, P - pd.c2);
}

int a2b_bound(const PruneSwitches& switches, PruneStats& stats, const Board& b, int h, int debug) {
    const int a = b.tomove, d = a ^ 1;
    ++stats.mdb_calls;
    int n = h;
    if (switches.a2b && b.fig_cnt[a][F_PAWN] == b.b_cnt[a] - 1 && b.b_ep == -1 &&
        b.b_castle[a] == 0) {
        ++stats.mdb_done;
        const int A = king_field(b, a), D = king_field(b, d);
        for (const int step : flight_steps) {
            const int x = D + step;
            const Field& f = b.b_f[x];
            if (f.f_c == C_BORDER || f.f_c == d || (f.datt & side_mask(a))) continue;
            n = area(b, Targets{{x, D, NO_SQ, NO_SQ}, 2}, -1, A, n, debug);
        }
        for (const auto& block : corner_blocks) {
            bool usable = true;
            uint32_t covering = 0;
            for (const int step : block) {
                const Field& f = b.b_f[D + step];
                if ((f.f_c != C_EMPTY && f.f_c != a) || (f.datt & king_bit(a))) usable = false;
                covering |= f.datt & side_mask(a);
            }
            if (!usable || (covering & (covering - 1))) continue;  // two or more cover
            const int q = covering ? __builtin_ctz(covering) : -1;
            n = area(b, Targets{{D + block[0], D + block[1], D + block[2], D}, 4}, q, A, n, debug);
        }
    }
    n = std::min(n, A2B_MAX);
    if (h >= 0 && h < 64) ++stats.mdb_in[h];
    if (n > h) ++stats.mdb_out[n];
    if (debug) std::printf(" -> %d\n", n);
    return n;
}

int a2b_start(int& countdown, const PruneSwitches& switches, PruneStats& stats, const Board& b,
              int g, int h) {
    if (!(opt.e_level & E_A2B_TRACE) || --countdown > 0) return a2b_bound(switches, stats, b, h, 0);
    countdown = TRACE_EVERY;
    board_diagram(b.b_packed, "a2b\t");
    std::printf("%d,%d ", g, h);
    const int n = a2b_bound(switches, stats, b, h, 2);
    std::printf("\n");
    std::fflush(stdout);
    return n;
}
