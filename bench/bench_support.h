// Shared pieces of the benchmarks: wall-clock timing, positions from FEN,
// analyses timed with their counts of executed moves, and their totals.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "../tests/support/search_setup.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "ground/options.h"
#include "input/fen.h"
#include "movegen/movelist.h"
#include "search/ana.h"
#include "search/dispatch.h"

namespace bench {

// The benchmark's arguments: "-a" switches the reply ordering off, as the
// program's option does; any other word is the corpus file.
inline const char* parse_args(int argc, char** argv, const char* path) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-' && argv[i][1] == 'a' && argv[i][2] == 0)
            opt.answer_heuristic = false;
        else
            path = argv[i];
    }
    return path;
}

using Clock = std::chrono::steady_clock;

inline double seconds_since(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The position of an English FEN; a message and false when it is not one.
inline bool load_fen(Board& b, const char* fen) {
    lang.in = LANG_ENGLISH;
    board_clear(b);
    search_context_attach(job_ctx(), b);
    if (fen_read(fen, b)) return true;
    std::printf("bad FEN %s\n", fen);
    return false;
}

struct Timed {
    Verdict result;
    double secs;
    uint32_t moves;  // moves executed by the analysis
};

// ana_dispatch on a prepared job, timed and with its executed moves.
inline Timed timed_dispatch(Board& b, int depth, Movelist* sol) {
    const uint32_t moves0 = job_ctx().moves.exec;
    const Clock::time_point t0 = Clock::now();
    const Verdict r = ana_dispatch(job_ctx(), b, depth, sol, nullptr, nullptr);
    return {r, seconds_since(t0), job_ctx().moves.exec - moves0};
}

// Jobs, solutions, executed moves and time summed over analyses.
struct Tally {
    int jobs = 0, solved = 0;
    uint32_t moves = 0;
    double secs = 0, slowest = 0;

    void add(const Timed& t) {
        ++jobs;
        solved += t.result.solved();
        moves += t.moves;
        secs += t.secs;
        if (t.secs > slowest) slowest = t.secs;
    }
    void add(const Tally& t) {
        jobs += t.jobs;
        solved += t.solved;
        moves += t.moves;
        secs += t.secs;
        if (t.slowest > slowest) slowest = t.slowest;
    }
};

}  // namespace bench
