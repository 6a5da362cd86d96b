/*
 * Restarts the counters of a job and turns them, with the run-wide cost totals, into a printed
 * report. The counters are kept per verdict byte, so the tables go from a number of moves and a
 * half (failed or solved) back to that byte to find their columns. The report itself changes no
 * counter, and its sections depend on the statistics level, on whether there were look-ups and on
 * whether work was counted.
 */
#include "acm/acm_stats.h"

#include <cstdio>

#include "acm/acm.h"
#include "board/move_exec.h"
#include "ground/options.h"

// Leaves m.run alone, so saved work and overhead go on adding up over the jobs.
void acm_stats_reset(AcmMemory& m) {
    m.stats = AcmStats{};
    m.stats.ppp_threshold = ACM_PPP_START;
    m.stats.ppp_count = 0;
}

// With 500 saved, 1000 done and an overhead of 100 the result is (500 + 1000 - 40) / 1000 = 1.46;
// below 1 the memory cost more than it saved.
double acm_speed(const AcmMemory& m, double cost_done) {
    if (cost_done == 0) return 1;
    return (m.run.saved + cost_done - 0.4 * m.run.overhead) / cost_done;
}

namespace {

double pct(double part, double whole) { return whole == 0 ? 0 : 100 * part / whole; }

int digits(unsigned long v) {
    int d = 1;
    while (v >= 10) v /= 10, ++d;
    return d;
}

// The counters' index of a row's verdict: half 0 fails within j moves
// ("-"), half 1 solved in j moves ("+").
int info_index(int j, int half) {
    return memory_byte(half ? Verdict::solved_in(j) : Verdict::fails_within(j));
}

// The per-info table: a row j for each number of moves, then the cost of
// the notes.
void print_info_table(const AcmStats& s) {
    const uint32_t* cols[4] = {s.made, s.used, s.upgr, s.forg};
    const char* names[4] = {"made", "used", "upgr", "forg"};

    // Ends as one more than the moves of the highest byte with a count, so that j < rows reaches
    // that row; with all counters at zero no row is printed.
    int rows = 0;
    for (int v = 0; v < ACM_INFOS; ++v)
        if (s.made[v] || s.used[v] || s.upgr[v] || s.forg[v])
            rows = memory_verdict(uint8_t(v)).moves() + 1;

    // width[half][col].
    int width[2][4];
    bool show[2][4];
    for (int half = 0; half < 2; ++half)
        for (int c = 0; c < 4; ++c) {
            width[half][c] = 5;
            show[half][c] = true;
            for (int j = 0; j < rows; ++j) {
                const unsigned long v = cols[c][info_index(j, half)];
                // Five places hold up to 99999; a count of 1234567 widens its column to 7.
                if (v > 99999 && digits(v) > width[half][c]) width[half][c] = digits(v);
            }
        }
    show[1][2] = false;  // upgr+ only when something was raised from a solution
    for (int j = 0; j < rows; ++j)
        if (s.upgr[info_index(j, 1)]) show[1][2] = true;

    std::printf("info   ");
    // The sign after the name takes one place, as does the blank before each number below, so
    // headings and numbers end in the same column.
    for (int c = 0; c < 4; ++c) std::printf("%*s-", width[0][c], names[c]);
    std::printf("   ");
    for (int c = 0; c < 4; ++c)
        if (show[1][c]) std::printf("%*s+", width[1][c], names[c]);
    std::printf("\n");
    for (int j = 0; j < rows; ++j) {
        bool any = false;
        for (int c = 0; c < 4; ++c)
            any = any || cols[c][info_index(j, 0)] || cols[c][info_index(j, 1)];
        if (!any) continue;
        std::printf("%4d   ", j);
        for (int c = 0; c < 4; ++c)
            std::printf(" %*lu", width[0][c], (unsigned long)cols[c][info_index(j, 0)]);
        std::printf("   ");
        for (int c = 0; c < 4; ++c)
            if (show[1][c])
                std::printf(" %*lu", width[1][c], (unsigned long)cols[c][info_index(j, 1)]);
        std::printf("\n");
    }

    std::printf("%4s %10s %11s %12s %10s %11s %12s\n", "info", "cnt-", "cost-", "avg-", "cnt+",
                "cost+", "avg+");
    // Goes over the whole range of moves instead of rows, and picks its lines by made alone,
    // because cost is summed per note made.
    for (int j = 0; j < ACM_INFOS / 2; ++j) {
        if (!s.made[info_index(j, 0)] && !s.made[info_index(j, 1)]) continue;
        std::printf("%4d", j);
        for (int half = 0; half < 2; ++half) {
            const int v = info_index(j, half);
            // The row may be here for its other half only, so this half's count can still be 0 and
            // must not divide.
            std::printf(" %10lu %11.0f %12.1f", (unsigned long)s.made[v], s.cost[v],
                        s.made[v] ? s.cost[v] / s.made[v] : 0.0);
        }
        std::printf("\n");
    }
}

// One hex digit per four slots (the first slot in the highest bit), 60
// digits a line; slots that form no complete group are left out.
void print_slot_map(const AcmTable& t) {
    constexpr uint32_t GROUPS_PER_LINE = 60;
    std::printf("acm slot usage:\n");
    // A table of 1009 nodes gives 252 groups: four full lines and one of 12 digits, with the last
    // slot left out.
    const uint32_t groups = t.n / 4;
    for (uint32_t g0 = 0; g0 < groups; g0 += GROUPS_PER_LINE) {
        std::printf("%6d\t", int(g0 * 4));
        const uint32_t end = g0 + GROUPS_PER_LINE < groups ? g0 + GROUPS_PER_LINE : groups;
        int used = 0;
        for (uint32_t g = g0; g < end; ++g) {
            unsigned digit = 0;
            for (uint32_t k = 0; k < 4; ++k)
                if (t.nodes[4 * g + k].hash != 0) {
                    // Slots 0 and 3 in use give 8 | 1 = 9.
                    digit |= 8u >> k;
                    ++used;
                }
            std::printf("%x", digit);
        }
        // The count of used slots, at most 240, closes full lines only.
        if (end - g0 == GROUPS_PER_LINE)
            std::printf(" %2d\n", used);
        else
            std::printf("\n");
    }
}

}  // namespace

void acm_print_stats(const AcmMemory& m, double secs, double cost_done) {
    if (opt.stats < 1) return;
    const AcmStats& s = m.stats;
    std::printf("acm statistics:\n");
    const bool looked = s.searches + s.snoops > 0;
    if (looked) {
        std::printf("%8lu/%8lu searched\n", (unsigned long)s.searches, (unsigned long)s.snoops);
        std::printf("%8lu/%8lu found", (unsigned long)s.found_search, (unsigned long)s.found_snoop);
        std::printf(" (%4.1f/%4.1f), ", pct(s.found_search, s.searches),
                    pct(s.found_snoop, s.snoops));
        std::printf(" %7lu compared", (unsigned long)s.compared);
        // Summed as double, so two large 32-bit counters cannot wrap.
        const double hits = double(s.found_search) + s.found_snoop;
        if (hits > 0) std::printf(" [%5.3f/found]", s.compared / hits);
        std::printf("\n");
    }
    std::printf("%8lu/%8lu in/out ", (unsigned long)s.created, (unsigned long)s.evicted);
    // Converted before subtracting, which keeps the differences signed. 100 created and 30 evicted
    // in a table of 1009 give 70 alive and 939 free.
    std::printf(" %7ld alive,", long(s.created) - long(s.evicted));
    std::printf(" %7ld free", long(m.tab.n) + long(s.evicted) - long(s.created));
    std::printf("\n");
    // Guards the two divisions by cost_done below.
    if (cost_done != 0) {
        std::printf("apx costs: done %.0f", cost_done);
        std::printf(", saved %.0f (%5.3f)", m.run.saved, m.run.saved / cost_done);
        std::printf(", ovhd %.0f", m.run.overhead);
        std::printf(", speed %.2f", acm_speed(m, cost_done));
        std::printf("\n");
        if (secs != 0) std::printf("cost done per sec =%9.1f\n", cost_done / secs);
    }
    if (looked) print_info_table(s);
    if (opt.stats >= 4 && m.tab.n > 0) print_slot_map(m.tab);
    std::printf("end of acm statistics.\n");
}
