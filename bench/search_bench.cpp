// Search benchmark: solves the corpus's mate problems of depth 3 and 4 and
// prints the time and the total of executed moves.  The total is the
// signature of the search: a change that should not alter the search must
// leave it unchanged.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "acm/acm.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "frame/acm_decision.h"
#include "frame/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "search/dispatch.h"

namespace {

std::string json_string(const std::string& line, const char* key) {
    const std::string pat = std::string("\"") + key + "\": \"";
    const size_t p = line.find(pat);
    if (p == std::string::npos) return "";
    const size_t s = p + pat.size();
    return line.substr(s, line.find('"', s) - s);
}

int json_depth(const std::string& line) {
    const size_t p = line.find("\"depth\": ");
    return p == std::string::npos ? 0 : std::atoi(line.c_str() + p + 9);
}

struct Tally {
    int jobs = 0, solved = 0;
    uint32_t moves = 0;
    double secs = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : KALVO_TEST_DATA "/problems.jsonl";
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    lang.in = LANG_ENGLISH;
    static Board b;
    static Movelist sol;
    Tally by_depth[5];
    std::string line;
    while (std::getline(in, line)) {
        const int depth = json_depth(line);
        if (json_string(line, "type") != "mate" || depth < 3 || depth > 4) continue;
        board_clear(b);
        if (!fen_read(json_string(line, "fen").c_str(), b)) return 1;
        job_set_type(JT_MATE);
        acm_flags = acm_decide(opt.adaptive_memory, JT_MATE, depth);
        acm_init_job(b, 0);
        const uint32_t moves0 = exec_count;
        const auto t0 = std::chrono::steady_clock::now();
        const AnaResult r = ana_dispatch(b, depth, &sol, nullptr, nullptr);
        Tally& t = by_depth[depth];
        t.secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        t.moves += exec_count - moves0;
        ++t.jobs;
        t.solved += r & 1;
    }
    Tally all;
    for (int d = 3; d <= 4; ++d) {
        const Tally& t = by_depth[d];
        std::printf("mate in %d: %3d jobs, %3d solved, %10u moves, %8.3f s\n", d, t.jobs, t.solved,
                    t.moves, t.secs);
        all.jobs += t.jobs;
        all.solved += t.solved;
        all.moves += t.moves;
        all.secs += t.secs;
    }
    std::printf("total:     %3d jobs, %3d solved, %10u moves, %8.3f s, %.2f M moves/s\n",
                all.jobs, all.solved, all.moves, all.secs,
                all.secs > 0 ? all.moves / all.secs / 1e6 : 0.0);
    std::printf("signature: %u\n", all.moves);
    return 0;
}
