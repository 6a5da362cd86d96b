// The statistics line printed after each depth of a search and once per
// job: "# depth secs speed created-evicted".
#pragma once
// Prints the line for a depth in moves and the seconds spent so far, then
// flushes standard output.  The caller checks the statistics level.  The
// search calls it too, so it is declared with the search's counters.
#include "search/search_stats.h"
