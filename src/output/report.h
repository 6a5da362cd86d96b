// The result report of one analysis request: verdict line, key moves,
// refutation table and, when solved, the solution tree.
#pragma once
#include "board/board.h"
#include "frame/job_run.h"

// Runs the analysis of r (depth, solution list, key slot, refutation
// table) on b and prints its result, each verdict line after `prefix`.
// With timing r.time receives the job's elapsed time; with print_tree a
// solved result is followed by its solution tree.
void report_result(Board& b, JobRun& r, const char* prefix, bool print_tree, bool timing);
