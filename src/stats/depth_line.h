// The statistics line printed after each depth of a search and once per
// job: "# depth secs speed created-evicted".
#pragma once
// Prints the line for a depth in moves and the seconds spent so far, then
// flushes standard output.  The caller checks the statistics level.  The
// search reaches it through its context's sink.
void stats_depth_line(int depth, double secs, bool memory_used);
