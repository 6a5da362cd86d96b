// The job driver: reads every job of one input file, checks its board and
// runs a diagnostic, the board check (-c) or the analysis.
#pragma once
#include "board/board.h"
#include "frame/job_run.h"
#include "ground/limits.h"
#include "movegen/movelist.h"
#include "search/search_context.h"

// All jobs of the file ("-" or "" = standard input).
void process_file(const char* name);
// Analyses one checked job of `depth` moves; `sol` receives the key moves.
void job_run(SearchContext& ctx, Board& b, int depth, EpdRecord* epd, Movelist& sol);
// The analyses proper and their reports, from the attacker analysis to the
// solution tree; `r` holds the request prepared by job_run.
void job_analyse(SearchContext& ctx, Board& b, JobRun& r);
// One analysis of r (depth, solution list, key slot, refutation table) on b
// and its report, each verdict line after `prefix`; with print_tree a
// solved result is followed by its solution tree.  The per-move analyses
// of -x take no time of their own.
void analyse_and_report(SearchContext& ctx, Board& b, JobRun& r, const char* prefix,
                        bool print_tree);
