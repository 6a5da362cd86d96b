// The progress line of a long job and the report of an interrupted one.
//
// The line goes to standard error, updated in place on a terminal, one line
// per update elsewhere (with -P); it is cleared before the verdict, so that
// standard output and every file written from it stay the same.  While a
// job's analysis runs, SIGINT and SIGTERM only ask it to stop; the search
// returns what it has proven and the driver prints that and ends the run.
#pragma once
#include "board/board.h"
#include "frame/job_run.h"
#include "search/search_context.h"

// While it lives, the end of each iteration of the top analysis of ctx
// updates the line (when it is shown: the scope takes the sink's
// iteration_done); the line is cleared when it ends.  `goal` is the depth
// asked, in moves.
struct ProgressScope {
    ProgressScope(SearchContext& ctx, int goal);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

  private:
    SearchContext& ctx;
};

// The defender analysis: first move `index` (from 1) of `count`, written
// `move`, is analysed next; `lost` of the moves before it lose.
void progress_first_move(int index, int count, const char* move, int lost);

// The attacker's analysis of r was stopped with `result`, what it proved:
// its verdict line (after prefix) or, in bulk mode, its record with the
// operation kalvo "interrupted; ...".
void report_interrupted(const SearchContext& ctx, const JobRun& r, Verdict result,
                        const char* prefix);
// The defender analysis was stopped after `done` of `count` first moves had
// been analysed, `lost` of them proven lost within n moves (the others
// escape).
void report_interrupted_defence(const JobRun& r, int n, int done, int lost, int count);
