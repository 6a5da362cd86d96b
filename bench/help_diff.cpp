// The long differential run of goal-directed help play: generated
// helpmates and helpstalemates of 2 to 5 moves (tests/support/
// help_positions.h), each solved with the pruning and without it, and the
// verdicts, lengths and complete solution trees compared.  Every
// disagreement is printed with its FEN.
//
//     kalvo_help_diff [jobs [seed]]
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "../tests/support/help_positions.h"
#include "bench_support.h"

int main(int argc, char** argv) {
    const long n = argc > 1 ? std::atol(argv[1]) : 20000;
    const unsigned seed = argc > 2 ? unsigned(std::atol(argv[2])) : 1;
    std::mt19937 rng(seed);
    std::vector<ts::Problem> corpus;
    ts::read_corpus(ts::corpus_path(), {"helpmate", "helpstalemate"}, corpus);
    acm_table_make(test_memory(), 1u << 20);
    auto b = std::make_unique<Board>();
    hp::GateTally t;
    while (t.jobs < n) {
        const hp::HelpJob j = hp::pick_job(rng, corpus, *b);
        const auto t0 = bench::Clock::now();
        hp::compare_job(*b, j, t);
        const double secs = bench::seconds_since(t0);
        if (secs > 5) std::fprintf(stderr, "slow (%.1f s): %s %d\n", secs, j.fen.c_str(), j.depth);
    }
    hp::print_tally(t);
    return t.disagree ? 1 : 0;
}
