#include "stats/depth_line.h"

#include <cstdio>

#include "acm/acm_stats.h"

// A job without the memory created and evicted no nodes, whatever the
// counters kept from an earlier job.
void stats_depth_line(int depth, double secs, bool used) {
    std::printf("# %2d %8.2f", depth, secs);
    std::printf(" %5.2f", acm_speed());
    std::printf(" %10lu-%9lu", used ? (unsigned long)acm_stats.created : 0ul,
                used ? (unsigned long)acm_stats.evicted : 0ul);
    std::printf("\n");
    std::fflush(stdout);
}
