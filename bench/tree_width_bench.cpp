// Tree-width benchmark: counts the legal move tree of two fixed positions
// with the full generator and move execution, and prints the node counts
// and the speed.  The counts double as a signature: a change to the
// generator or the execution that alters them is a fault.
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"
#include "stats/tree_width.h"

namespace {

struct Case {
    const char* name;
    const char* fen;
    int plies;
};

constexpr Case cases[] = {
    {"initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -", 6},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 5},
};

}  // namespace

int main(int argc, char** argv) {
    // An optional argument lowers the depth of every case by that many plies.
    const int less = argc > 1 ? std::atoi(argv[1]) : 0;
    static Board b;
    double all_nodes = 0, all_secs = 0;
    for (const Case& c : cases) {
        if (!bench::load_fen(b, c.fen)) return 1;
        const int plies = c.plies - less > 0 ? c.plies - less : 1;
        for (double& w : tw_width) w = 0;
        const bench::Clock::time_point t0 = bench::Clock::now();
        tree_width_rec(b, 0, plies);  // the moves of the last ply are counted, not played
        const double secs = bench::seconds_since(t0);
        double total = 0;
        for (int i = 1; i <= plies; ++i) total += tw_width[i];
        const double leaves = tw_width[plies];
        std::printf("%-9s depth %d: %.0f leaves, %.0f nodes, %.3f s, %.1f M leaves/s\n", c.name,
                    plies, leaves, total, secs, secs > 0 ? leaves / secs / 1e6 : 0.0);
        all_nodes += leaves;
        all_secs += secs;
    }
    std::printf("total: %.0f leaves, %.3f s, %.1f M leaves/s\n", all_nodes, all_secs,
                all_secs > 0 ? all_nodes / all_secs / 1e6 : 0.0);
    // The leaves are the generator's signature: fixed by the rules, they
    // change only when the generator miscounts.
    std::printf("signature: %.0f\n", all_nodes);
    return 0;
}
