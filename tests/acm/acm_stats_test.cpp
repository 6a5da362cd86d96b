// The memory's statistics report: which parts appear when, the widths of
// the info table, and the slot map.
#include <string>

#include "acm_fixture.h"
#include "board/move_exec.h"

namespace {

// Sets the memory's counters and costs by hand, prints the report into a string and compares the
// text, so the figures don't depend on a search. Each test starts at level 1 with zero counters on
// a table of 10007 slots. A test changes the level, the counters or the work done first and then
// calls the report helper, which captures only what that one call prints.
class AcmReport : public at::AcmTest {
  protected:
    void SetUp() override {
        // fresh() puts all options back to their defaults, so the level has to be set after it.
        fresh(10007);
        opt.stats = 1;
    }
    std::string report(double secs) {
        ts::StdoutCapture cap;
        acm_print_stats(mem, secs, cost_done);
        return cap.take();
    }
    double cost_done = 0;  // the run's work counter the report reads
};

TEST_F(AcmReport, NothingBelowLevelOne) {
    opt.stats = 0;
    EXPECT_EQ(report(1), "");
}

TEST_F(AcmReport, WithoutLookupsOnlyTheCountsAndCosts) {
    EXPECT_EQ(report(0),
              "acm statistics:\n"
              "       0/       0 in/out        0 alive,   10007 free\n"
              "end of acm statistics.\n");
    cost_done = 1000;
    mem.run = {250, 100};
    // Two seconds for 1000 units give the rate of 500.0; the call with 0 seconds and no costs
    // prints neither cost line.
    EXPECT_EQ(report(2),
              "acm statistics:\n"
              "       0/       0 in/out        0 alive,   10007 free\n"
              "apx costs: done 1000, saved 250 (0.250), ovhd 100, speed 1.21\n"
              "cost done per sec =    500.0\n"
              "end of acm statistics.\n");
    EXPECT_DOUBLE_EQ(acm_speed(mem, cost_done), 1.21);
}

TEST_F(AcmReport, LookupsHitRatesAndTheInfoTable) {
    mem.stats.searches = 40;
    mem.stats.snoops = 10;
    mem.stats.found_search = 10;
    mem.stats.found_snoop = 5;
    mem.stats.compared = 16;
    mem.stats.created = 30;
    mem.stats.evicted = 2;
    mem.stats.made[4] = 3;
    mem.stats.cost[4] = 10;
    mem.stats.made[7] = 2;
    mem.stats.cost[7] = 41;
    mem.stats.used[7] = 4;
    mem.stats.forg[4] = 2;
    // Hit rates are 10/40 and 5/10, compares per found 16/15, alive 30 - 2. Byte 4 (fails within
    // 2) lands in row 2 under "-", byte 7 (solved in 3) in row 3 under "+". No solution was
    // upgraded, so "upgr+" is absent.
    EXPECT_EQ(report(0),
              "acm statistics:\n"
              "      40/      10 searched\n"
              "      10/       5 found (25.0/50.0),       16 compared [1.067/found]\n"
              "      30/       2 in/out       28 alive,    9979 free\n"
              "info    made- used- upgr- forg-    made+ used+ forg+\n"
              "   2        3     0     0     2        0     0     0\n"
              "   3        0     0     0     0        2     4     0\n"
              "info       cnt-       cost-         avg-       cnt+       cost+         avg+\n"
              "   2          3          10          3.3          0           0          0.0\n"
              "   3          0           0          0.0          2          41         20.5\n"
              "end of acm statistics.\n");
}

TEST_F(AcmReport, LargeCountsWidenTheirColumnAndUpgradesOfSolutionsShow) {
    mem.stats.searches = 1;
    mem.stats.made[3] = 123456;
    mem.stats.upgr[3] = 1;
    mem.stats.used[2] = 7;
    const std::string out = report(0);
    EXPECT_NE(out.find("info    made- used- upgr- forg-     made+ used+ upgr+ forg+\n"
                       "   1        0     7     0     0    123456     0     1     0\n"),
              std::string::npos)
        << out;
}

TEST_F(AcmReport, SlotMapAtLevelFourShowsCompleteGroupsOnly) {
    fresh(250);  // 62 complete groups of four, two slots left over
    opt.stats = 4;
    // Each group prints as one hex digit, its first slot the highest bit: slots 0 and 3 give 8 + 1
    // = 9, slot 7 gives 1, slot 241 gives 4. Slots 248 and 249 lie past the last complete group
    // and don't show.
    for (int s : {0, 3, 7, 241, 248, 249}) mem.tab.nodes[s].hash = 1;
    const std::string out = report(0);
    const std::string map = out.substr(out.find("acm slot usage:\n"));
    EXPECT_EQ(map,
              "acm slot usage:\n"
              "     0\t91" +
                  std::string(58, '0') +
                  "  3\n"
                  "   240\t40\n"
                  "end of acm statistics.\n");
    opt.stats = 3;
    EXPECT_EQ(report(0).find("slot"), std::string::npos);
}

}  // namespace
