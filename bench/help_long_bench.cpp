// Benchmark of long help play: composed helpmates and helpstalemates of 4
// to 6 moves (bench/data/help_long.jsonl), each solved at its own depth
// with the memory as the program would use it.  Prints per problem the
// time and the executed moves, and as its signature their total.
#include <cstdio>
#include <fstream>
#include <string>

#include "../tests/support/corpus.h"
#include "../tests/support/search_setup.h"
#include "acm/acm.h"
#include "bench_support.h"
#include "frame/acm_decision.h"

int main(int argc, char** argv) {
    const std::string path = bench::parse_args(argc, argv, KALVO_BENCH_DATA "/help_long.jsonl");
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    static Board b;
    static Movelist sol;
    uint32_t moves = 0;
    double secs = 0;
    int jobs = 0, solved = 0;
    std::string line;
    while (std::getline(in, line)) {
        const std::string type = ts::json_string(line, "type");
        const int jt = type == "helpmate" ? JT_HELPMATE : JT_HELPSTALE;
        const int depth = int(ts::json_number(line, "depth"));
        const std::string fen = ts::json_string(line, "fen");
        if (!bench::load_fen(b, fen.c_str())) return 1;
        job_set_type(jt);
        test_acm_flags = acm_decide(opt.adaptive_memory, jt, depth);
        acm_init_job(test_memory(), test_acm_flags, jt);
        const bench::Timed t = bench::timed_dispatch(b, depth, &sol);
        std::printf("%s%d %-52s %s %10u moves %8.3f s\n", jt == JT_HELPMATE ? "h#" : "h=", depth,
                    fen.c_str(), t.result.solved() ? "solved" : "failed", t.moves, t.secs);
        moves += t.moves;
        secs += t.secs;
        ++jobs;
        solved += t.result.solved();
    }
    std::printf("total: %d jobs, %d solved, %u moves, %.3f s\n", jobs, solved, moves, secs);
    std::printf("signature: %u%s\n", moves, opt.answer_heuristic ? "" : " (-a)");
    return 0;
}
