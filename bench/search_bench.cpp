// Search benchmark: solves the corpus's mate problems of depth 3 and 4 and
// prints the time and the total of executed moves; then the mates in 2 and
// 3 with and without the mate-in-2 filter and the FAC tests.  The total is the
// signature of the search: a change that should not alter the search must
// leave it unchanged.
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/support/corpus.h"
#include "../tests/support/search_setup.h"
#include "acm/acm.h"
#include "bench_support.h"
#include "frame/acm_decision.h"
#include "input/job.h"

int main(int argc, char** argv) {
    const std::string def = ts::corpus_path();
    const std::string path = bench::parse_args(argc, argv, def.c_str());
    std::vector<ts::Problem> problems;
    if (!ts::read_corpus(path, {"mate"}, problems)) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    static Board b;
    static Movelist sol;
    bench::Tally by_depth[5];
    for (const ts::Problem& p : problems) {
        const int depth = p.depth;
        if (depth < 3 || depth > 4) continue;
        if (!bench::load_fen(b, p.fen.c_str())) return 1;
        job_set_type(JT_MATE);
        test_acm_flags = acm_decide(opt.adaptive_memory, JT_MATE, depth);
        acm_init_job(test_memory(), test_acm_flags, job.jobtype);
        by_depth[depth].add(bench::timed_dispatch(b, depth, &sol));
    }
    bench::Tally all;
    for (int d = 3; d <= 4; ++d) {
        const bench::Tally& t = by_depth[d];
        std::printf("mate in %d: %3d jobs, %3d solved, %10u moves, %8.3f s\n", d, t.jobs, t.solved,
                    t.moves, t.secs);
        all.add(t);
    }
    std::printf("total:     %3d jobs, %3d solved, %10u moves, %8.3f s, %.2f M moves/s\n", all.jobs,
                all.solved, all.moves, all.secs, all.secs > 0 ? all.moves / all.secs / 1e6 : 0.0);
    std::printf("signature: %u%s\n", all.moves, opt.answer_heuristic ? "" : " (-a)");

    // The mate-in-2 filter and the FAC tests: the mates in 2 and 3 solved
    // with them and without them ("-2 -f"), each problem both ways in turn.
    bench::Tally with[4], without[4];
    for (const ts::Problem& p : problems) {
        const int depth = p.depth;
        if (depth < 2 || depth > 3) continue;
        for (bool filters : {true, false}) {
            if (!bench::load_fen(b, p.fen.c_str())) return 1;
            opt.mate2_heuristic = opt.fac_heuristic = filters;
            job_set_type(JT_MATE);
            test_acm_flags = acm_decide(opt.adaptive_memory, JT_MATE, depth);
            acm_init_job(test_memory(), test_acm_flags, job.jobtype);
            (filters ? with : without)[depth].add(bench::timed_dispatch(b, depth, &sol));
        }
    }
    opt.mate2_heuristic = opt.fac_heuristic = true;
    for (int d = 2; d <= 3; ++d)
        for (bool filters : {true, false}) {
            const bench::Tally& t = (filters ? with : without)[d];
            std::printf("mate in %d %-7s %3d jobs, %3d solved, %10u moves, %8.3f s\n", d,
                        filters ? "" : "-2 -f:", t.jobs, t.solved, t.moves, t.secs);
        }
    return 0;
}
