// The statistics report: after each job the counters that the search and
// the generators accumulated are printed, at the -s level, and cleared.
//
// Five blocks, in this order: search (A), generator calls "mg"/"mG" (B),
// the mate-move generator "m1g" (M), executed moves by piece (D) and the
// heuristic tests (E).  Each block prints only when its print flag is set
// and the -s level reaches it, and clears its counters in every case.  The
// job driver puts the memory report between blocks A and B.
#pragma once
#include <cstdint>

#include "search/search_context.h"

// The counters are the job's, in its search context.
void stats_search_block(SearchContext& ctx, bool print);     // A: level 1, list sizes at level 2
void stats_generator_block(SearchContext& ctx, bool print);  // B: level 1, per-move tables at 2
void stats_mate_gen_block(SearchContext& ctx, bool print);   // M: level 1
void stats_executed_block(SearchContext& ctx, bool print);   // D: level 2
void stats_heuristic_block(SearchContext& ctx, bool print);  // E: level 1

// All five blocks in order; with print clear they only clear.
void stats_report(SearchContext& ctx, bool print);

// The number formats of the report.  num: lead blanks, then the value
// right-aligned in width (0: no minimum), then the suffix if any.  num0:
// the same, with the fill character in place of a zero value.
void stats_num(int lead, int width, uint64_t value, const char* suffix = nullptr);
void stats_num0(int lead, int width, char fill, uint64_t value);
