// What the transposition memory did: per-job counters (reset when a job
// that uses the memory starts), run-wide cost totals, and their report.
#pragma once
#include <cstdint>

#include "ground/verdict.h"

// The counters per verdict are indexed by its memory byte.
constexpr int ACM_INFOS = 256;

struct AcmStats {
    uint32_t searches, snoops;           // acm_search, acm_snoop calls
    uint32_t found_search, found_snoop;  // hits
    uint32_t compared;                   // full key comparisons (hash and xkey matched)
    uint32_t created, evicted;
    uint32_t made[ACM_INFOS];  // notes that raised a node to v
    uint32_t used[ACM_INFOS];  // answers taken from the memory as v
    uint32_t upgr[ACM_INFOS];  // raises away from a non-zero v
    uint32_t forg[ACM_INFOS];  // evictions of a node holding v
    double cost[ACM_INFOS];    // summed cost of the notes that made v
    int ppp_threshold;         // -p: byte of the shortest solution still printed
    int ppp_count;             // -p: positions printed at the threshold
};

// Never reset: the account of work saved by the memory against its cost.
struct AcmRunTotals {
    double saved;     // average cost of every result taken from the memory
    double overhead;  // one per acm_search and acm_snoop
};

// The byte of the first solution printed.
constexpr int ACM_PPP_START = memory_byte(Verdict::solved_in(2));

struct AcmMemory;  // acm/acm.h

void acm_stats_reset(AcmMemory& m);
// (saved + cost done - 0.4 x overhead) / cost done, where cost done is the
// run's work counter (SearchContext::cost_done); 1 before any work.
double acm_speed(const AcmMemory& m, double cost_done);
// The memory's report at -s 1 and above; secs is the job's time (0:
// unknown), cost_done the run's work counter.
void acm_print_stats(const AcmMemory& m, double secs, double cost_done);
