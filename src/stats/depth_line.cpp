#include "stats/depth_line.h"

#include <cstdio>

#include "acm/acm.h"

// A job without the memory created and evicted no nodes, whatever the
// counters kept from an earlier job; without a memory at all the speed is
// that of a memory that did nothing.
void stats_depth_line(const AcmMemory* memory, bool used, double cost_done, int depth,
                      double secs) {
    const AcmMemory none;
    const AcmMemory& m = memory ? *memory : none;
    std::printf("# %2d %8.2f", depth, secs);
    std::printf(" %5.2f", acm_speed(m, cost_done));
    std::printf(" %10lu-%9lu", used ? (unsigned long)m.stats.created : 0ul,
                used ? (unsigned long)m.stats.evicted : 0ul);
    std::printf("\n");
    std::fflush(stdout);
}
