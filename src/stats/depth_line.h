// The statistics line printed after each depth of a search and once per
// job: "# depth secs speed created-evicted".
#pragma once
// Prints the line for a depth in moves and the seconds spent so far, with
// what the run's memory (or null) did when the job uses it and its speed
// against the run's work counter (cost_done), then flushes
// standard output.  The caller checks the statistics level.  The search
// reaches it through its context's sink.
struct AcmMemory;
void stats_depth_line(const AcmMemory* memory, bool used, double cost_done, int depth, double secs);
