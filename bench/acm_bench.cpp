// Transposition-memory benchmark: deep mates solved with and without the
// memory, side by side.  Every problem's length is checked: the search
// deepens one move at a time, so "solved in L" at depth L proves that no
// shorter mate exists.  The executed-move totals are the signature.
//
// Without the memory the long rook endings take minutes each; they run
// only with --full.
#include <cstdio>
#include <cstring>

#include "../tests/support/search_setup.h"
#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "bench_support.h"
#include "input/job.h"

namespace {

struct Case {
    const char* name;
    const char* fen;
    int depth;
    int length;       // moves of the shortest mate, 0: none within depth
    bool plain_fast;  // feasible without the memory in a default run
};

constexpr Case cases[] = {
    {"mate4 a", "5r2/7P/8/3P1Q2/8/8/8/k3K2R w K -", 4, 4, true},
    {"mate4 b", "5N1Q/4QpRp/5K2/8/5p2/6b1/1k1P4/N7 w - -", 4, 4, true},
    {"mate4 c", "3qBk1q/7q/8/1R6/6r1/2B2KR1/1P6/2B1R3 b - -", 4, 4, true},
    {"mate4 d", "3q1k1q/7q/8/1R6/8/1qB2KR1/1P6/2B1R3 b - -", 4, 4, true},
    {"mate5 a", "4N3/5R2/3BP2P/8/k7/8/N4pR1/3K4 w - -", 5, 5, true},
    {"none5 a", "3b2R1/3R4/2k5/b6R/7B/1p6/4N3/3BK3 w - -", 5, 0, true},
    {"krk 6", "7k/8/8/8/8/4K3/8/R7 w - -", 6, 6, true},
    {"krk 8", "7k/8/8/8/8/8/5K2/R7 w - -", 8, 8, false},
    {"krk 9", "8/6k1/8/8/8/4K3/8/R7 w - -", 9, 9, false},
    {"krk 10", "7k/8/8/8/8/8/8/R3K3 w - -", 10, 10, false},
    {"krk 11", "8/8/8/8/8/5k2/8/R3K3 w - -", 11, 11, false},
    {"krk 12", "4k3/8/8/8/8/8/8/R3K3 w - -", 12, 12, false},
};

struct Run {
    double secs;
    double moves;
    bool ok;
};

Run solve(const Case& c, bool memory) {
    static Board b;
    if (!bench::load_fen(b, c.fen)) return {0, 0, false};
    job_set_type(JT_MATE);
    test_acm_flags = memory ? ACM_USE | ACM_TRUST : 0;
    acm_prepare_job(test_memory());
    acm_init_job(test_memory(), test_acm_flags, job.jobtype);
    acm_table_clear(test_memory());  // every run starts from an empty table
    Movelist sol;
    ml_clear(sol);
    const bench::Timed run = bench::timed_dispatch(b, c.depth, &sol);
    const Verdict r = run.result;
    const bool ok = c.length ? (r.solved() && r.moves() == c.length) : !r.solved();
    return {run.secs, double(run.moves), ok};
}

}  // namespace

int main(int argc, char** argv) {
    const bool full = argc > 1 && std::strcmp(argv[1], "--full") == 0;
    std::printf("%-8s %5s %10s %12s %10s %12s %8s\n", "problem", "depth", "acm secs", "acm moves",
                "-m secs", "-m moves", "ratio");
    double sum_mem = 0, sum_plain = 0, sig_mem = 0, sig_plain = 0;
    bool all_ok = true;
    for (const Case& c : cases) {
        const Run m = solve(c, true);
        std::printf("%-8s %5d %10.3f %12.0f", c.name, c.depth, m.secs, m.moves);
        sig_mem += m.moves;
        if (c.plain_fast || full) {
            const Run p = solve(c, false);
            std::printf(" %10.3f %12.0f %8.2f", p.secs, p.moves, m.secs > 0 ? p.secs / m.secs : 0);
            if (c.plain_fast) {
                sum_mem += m.secs;
                sum_plain += p.secs;
                sig_plain += p.moves;
            }
            all_ok = all_ok && p.ok;
            if (!p.ok) std::printf("  WRONG without memory");
        } else {
            std::printf(" %10s %12s %8s", "-", "-", "-");
        }
        if (!m.ok) std::printf("  WRONG with memory");
        all_ok = all_ok && m.ok;
        std::printf("\n");
    }
    std::printf("both ways: %.3f s with memory, %.3f s without, ratio %.2f\n", sum_mem, sum_plain,
                sum_mem > 0 ? sum_plain / sum_mem : 0);
    std::printf("signature: %.0f moves with memory, %.0f without (problems run both ways)\n",
                sig_mem, sig_plain);
    return all_ok ? 0 : 1;
}
