// The state of one job's search: what the job asks, whether it may use the
// memory, and what the filters keep between the moves they judge.  Every
// analysis takes the context by reference as its first parameter; nothing
// of it lives in a global, so two contexts may search side by side.
#pragma once

#include "acm/acm.h"
#include "board/history.h"
#include "board/move_exec.h"
#include "input/job.h"
#include "prune/fac.h"
#include "prune/mate2_filter.h"
#include "search/help_bound.h"
#include "search/help_targets.h"
#include "search/search_stats.h"

// Test hooks: each switch off removes one bound or pruning rule, so that a
// search with it can be compared with one without it.  All on in a run.
// Those of the bounds and the tests before a move is played are the
// pruning rules' own (PruneSwitches).
struct SearchSwitches : PruneSwitches {
    bool lone_piece_gen = true;  // the lone-piece generator for a king and one piece
    bool help_goal = true;       // the goal-directed pruning of help play (-i: off)
};

// Where the search hands what it reports to the printers, which it may not
// include: the statistics line of the top analysis after each depth (the
// run's memory or null, whether the job uses it, the work counter, the
// depth in moves, the seconds so far), and the end of each iteration of the analysis asked for
// keys (depth h of goal done, solved or proven to fail at h) for the
// progress line.  A null entry prints nothing.
struct SearchSink {
    void (*depth_line)(const AcmMemory* memory, bool used, double cost_done, int depth,
                       double secs) = nullptr;
    void (*iteration_done)(int h, int goal, bool solved) = nullptr;
};

struct SearchThreads;

// The places of the threads of -j N (N > 1, at most MAX_WORKERS): boards,
// contexts and memories for each; null when N is 1 or they cannot be had.
// Kept for the run; the context of each job points at them.
SearchThreads* search_threads_make(int workers);
void search_threads_free(SearchThreads* threads);

struct SearchContext {
    int jobtype = JT_MATE;
    int job_flags = JF_DIRECT | JF_MATE;
    int acm_flags = 0;  // ACM_USE, ACM_TRUST (acm/acm_flags.h)
    // The run's memory, which outlives the job; it must be set when
    // acm_flags has ACM_USE.
    AcmMemory* memory = nullptr;
    SearchSwitches switches;
    SearchSink sink;
    M2State m2;                 // the mate-in-2 filter of the active depth-2 iteration
    FacMemory fac;              // the checking defence the FAC tests remember
    int a2b_countdown = 0;      // -e: calls of the pawn-ending bound until the next trace
    HelpBoundGauge help_bound;  // where the goal bound of help play pays
    HelpBoundCache help_cache;  // its verdicts, kept from job to job
    HelpTargets help_targets;   // the mate targets along the search path
    // The job's counters: the search's, and the moves generated and made
    // on the board it plays on (which points at them, Board::counters).
    // The statistics report prints and clears them after each job.
    SearchStats stats = {};
    MoveCounters moves;
    // The run's execution trace (-t), or null (the default): untraced.
    ExecTrace* trace = nullptr;
    // The work counter, the yardstick beside the clock: the analyses raise
    // it by the work they do (the moves they generate and execute); the
    // memory's costs, its statistics and the trace read it.  Kept from job
    // to job (the driver's context serves the run), never cleared.  Each
    // thread of -j counts into its own context; the frame that shares its
    // moves adds what the threads counted for them.
    double cost_done = 0;
    // The moves made on the board it plays on, kept for their undo
    // (Board::history).
    History history;
    // Threads the analysis asked for keys may share its attacker moves
    // among (-j); its answer is the same with any number.
    int workers = 1;
    // Their places (search_threads_make), or null: then one thread.
    SearchThreads* threads = nullptr;
    // Test hook: the threads search with memory tables of their own instead
    // of sharing the caller's.
    bool memory_per_thread = false;
    // The answer of the analysis asked for keys is printed (ana_job, the
    // defender analysis): it states only what its own iterations prove,
    // never a deeper failure the memory happened to hold (do_ana).
    bool exact_answers = false;
};

// Marks the analyses run while it lives as those whose answers are printed.
struct ExactAnswers {
    SearchContext& ctx;
    bool was;
    explicit ExactAnswers(SearchContext& c) : ctx(c), was(c.exact_answers) {
        ctx.exact_answers = true;
    }
    ~ExactAnswers() { ctx.exact_answers = was; }
    ExactAnswers(const ExactAnswers&) = delete;
    ExactAnswers& operator=(const ExactAnswers&) = delete;
};

// Lets the board count its moves into the context's counters, print them
// in its trace (which reads the context's work counter) and keep them in its history, which serves
// one board at a time: the board starts there with no move to take back.
inline void search_context_attach(SearchContext& ctx, Board& b) {
    b.counters = &ctx.moves;
    b.trace = ctx.trace;
    if (ctx.trace) ctx.trace->cost = &ctx.cost_done;
    b.history = &ctx.history;
    ctx.history.depth = 0;
    ctx.history.held = 0;
}

// Prepares the context for the next job: its type and memory flags.  What
// the filters remember is forgotten with the job's statistics.
inline void search_context_begin_job(SearchContext& ctx, int jobtype, int acm_flags) {
    ctx.jobtype = jobtype;
    ctx.job_flags = job_flags_of(jobtype);
    ctx.acm_flags = acm_flags;
    ctx.help_bound = HelpBoundGauge{};
    ctx.help_targets.new_job(ctx.cost_done);
}
