// Help-play benchmark: solves the corpus's helpmate and helpstalemate
// problems of depth 3 and prints the time and the total of executed moves.
// The total is the signature of the help search: a change that should not
// alter the search must leave it unchanged.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "../tests/support/search_setup.h"
#include "acm/acm.h"
#include "bench_support.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "frame/acm_decision.h"
#include "ground/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "search/dispatch.h"

namespace {

// Both the filter on the corpus and the search depth, so each problem is searched at its own
// stated length.
constexpr int BENCH_DEPTH = 3;

// Plain text search, not a JSON parser: it needs exactly one space after the colon and stops at
// the next quote, so escaped quotes are not understood. A missing key gives an empty string.
std::string json_string(const std::string& line, const char* key) {
    const std::string pat = std::string("\"") + key + "\": \"";
    const size_t p = line.find(pat);
    if (p == std::string::npos) return "";
    const size_t s = p + pat.size();
    return line.substr(s, line.find('"', s) - s);
}

// The pattern is 9 characters long, hence the + 9 to reach the digits. A line without a depth
// gives 0, which the filter in main rejects.
int json_depth(const std::string& line) {
    const size_t p = line.find("\"depth\": ");
    return p == std::string::npos ? 0 : std::atoi(line.c_str() + p + 9);
}

struct Tally {
    int jobs = 0, solved = 0;
    uint32_t moves = 0;
    double secs = 0, slowest = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const std::string path = bench::parse_args(argc, argv, KALVO_TEST_DATA "/problems.jsonl");
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    lang.in = LANG_ENGLISH;
    static Board b;
    static Movelist sol;
    Tally by_type[2];  // helpmate, helpstalemate
    std::string line;
    while (std::getline(in, line)) {
        const std::string type = json_string(line, "type");
        const int jt = type == "helpmate"        ? JT_HELPMATE
                       : type == "helpstalemate" ? JT_HELPSTALE
                                                 : -1;
        if (jt < 0 || json_depth(line) != BENCH_DEPTH) continue;
        board_clear(b);
        search_context_attach(job_ctx(), b);
        // An unreadable FEN ends the run, since leaving a problem out would change the signature.
        if (!fen_read(json_string(line, "fen").c_str(), b)) return 1;
        job_set_type(jt);
        // The flags depend on the options, the job type and the depth, and must be set before
        // acm_init_job receives them.
        test_acm_flags = acm_decide(opt.adaptive_memory, jt, BENCH_DEPTH);
        acm_init_job(test_memory(), test_acm_flags, job.jobtype);
        // The counter is not reset here, so the moves of one job are the difference. Unsigned
        // subtraction keeps it right even if the counter wraps once in between.
        const uint32_t moves0 = job_ctx().moves.exec;
        const auto t0 = std::chrono::steady_clock::now();
        const Verdict r = ana_dispatch(job_ctx(), b, BENCH_DEPTH, &sol, nullptr, nullptr);
        const double secs =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Relies on JT_HELPSTALE directly following JT_HELPMATE, giving index 0 or 1.
        Tally& t = by_type[jt - JT_HELPMATE];
        t.secs += secs;
        if (secs > t.slowest) t.slowest = secs;
        t.moves += job_ctx().moves.exec - moves0;
        ++t.jobs;
        t.solved += r.solved();
    }
    Tally all;
    const char* names[2] = {"helpmate", "helpstalemate"};
    for (int k = 0; k < 2; ++k) {
        const Tally& t = by_type[k];
        if (t.jobs == 0) continue;
        std::printf("%-13s in %d: %3d jobs, %3d solved, %10u moves, %8.3f s (slowest %.3f s)\n",
                    names[k], BENCH_DEPTH, t.jobs, t.solved, t.moves, t.secs, t.slowest);
        all.jobs += t.jobs;
        all.solved += t.solved;
        all.moves += t.moves;
        all.secs += t.secs;
    }
    std::printf("total:            %3d jobs, %3d solved, %10u moves, %8.3f s, %.2f M moves/s\n",
                all.jobs, all.solved, all.moves, all.secs,
                all.secs > 0 ? all.moves / all.secs / 1e6 : 0.0);
    // The suffix marks a total made without the reply ordering, which must not be compared with
    // one made with it.
    std::printf("signature: %u%s\n", all.moves, opt.answer_heuristic ? "" : " (-a)");
    return 0;
}
