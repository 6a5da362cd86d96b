// The statistics report: number formats, the rules of the executed-moves
// table, zero rows of the generator tables, the lines of the filters and
// heuristics (filled here by hand, since the search may not reach them),
// and the clearing of every block whether it printed or not.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/capture.h"
#include "board/move_counters.h"
#include "ground/options.h"
#include "search/search_context.h"
#include "search/search_stats.h"
#include "stats/stats_report.h"

namespace {

// Each test fills counters in ctx by hand, runs one printing function under captured(), compares
// the text character by character, and in most cases then checks that the counters were cleared.
// No search runs, so the expected numbers follow from the values set in the test alone.
class StatsReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // opt and lang are globals that the report reads, so they are reset before each test.
        // Otherwise a level or language left by another test in the same program would change the
        // text.
        opt = Options{};
        lang = Languages{};
        lang.out = LANG_ENGLISH;
        // Level 1 is the starting point for the tests. Those that need list sizes or the
        // per-figure tables raise it to 2 themselves, because those lines are absent at level 1.
        opt.stats = 1;
    }
    void TearDown() override { opt = Options{}; }
    SearchContext ctx;  // its counters start cleared
    // Takes any callable, so a lambda can pass arguments to the printing function. The capture
    // lives just as long as this call, and take() is evaluated before cap is destroyed, so failure
    // messages printed afterwards are not swallowed.
    template <class F>
    static std::string captured(F f) {
        ts::StdoutCapture cap;
        f();
        return cap.take();
    }
};

// Compares raw bytes with a zero object of the same type, so a counter the test never set is
// checked too, and a newly added one is covered without a change here. x is a reference, so for an
// array such as m1_outcome sizeof gives the whole array and not a pointer.
template <class T>
bool all_zero(const T& x) {
    static const T zero{};
    return std::memcmp(&x, &zero, sizeof x) == 0;
}

// lead is a number of blanks put before the field, width the least width of the number,
// right-aligned, and the suffix follows directly. With lead 7 and width 9 the value 6 ends in
// column 16, then comes " used".
TEST_F(StatsReportTest, NumberFormats) {
    struct Case {
        int lead, width;
        uint64_t value;
        const char* suffix;
        const char* want;
    } cases[] = {
        {1, 9, 0, nullptr, "         0"},
        {1, 9, 45, ",", "        45,"},
        {0, 0, 7, nullptr, "7"},
        {1, 0, 123, "/", " 123/"},
        {7, 9, 6, " used", "               6 used"},
        {0, 8, 12345678, nullptr, "12345678"},
        {0, 3, 123456, nullptr, "123456"},           // wider than the field: no truncation
        {1, 9, 5000000000, nullptr, " 5000000000"},  // past 32 bits: long jobs get there
    };
    for (const Case& c : cases)
        EXPECT_EQ(captured([&] { stats_num(c.lead, c.width, c.value, c.suffix); }), c.want)
            << c.lead << " " << c.width << " " << c.value;
    // stats_num0 pads in the same way but prints the given character in place of a zero: lead 1
    // and width 7 give seven blanks and then "-".
    struct Case0 {
        int lead, width;
        uint32_t value;
        const char* want;
    } cases0[] = {
        {0, 7, 0, "      -"},
        {1, 7, 0, "       -"},
        {1, 7, 4, "       4"},
        {0, 11, 57, "         57"},
    };
    for (const Case0& c : cases0)
        EXPECT_EQ(captured([&] { stats_num0(c.lead, c.width, '-', c.value); }), c.want)
            << c.lead << " " << c.width << " " << c.value;
}

// The column titles go on the first printed row only when it has no skip
// counts and is above depth 1; the attacker ratio restarts at 1 after a
// row that was not printed or had no defender moves.
TEST_F(StatsReportTest, ExecutedMovesRows) {
    struct Row {
        int depth;
        uint64_t att, def, mvskip, lvskip;
    };
    // The titles stand where the skip counts would be printed, so they can share a row only with
    // counts of zero. An mvskip of 0 prints "-", while an lvskip of 0 prints nothing.
    struct Case {
        const char* what;
        // Ratios run from the deepest row down. In the first case depth 3 gives 5/1 = 5.000 for
        // the attacker and 10/5 = 2.000 for the defender, then depth 2 gives 20/10 = 2.000. After
        // a gap the divisor is 1 again: 6 attacker moves at depth 3 give 6.000, not 6/10.
        Row rows[3];
        const char* want;
    } cases[] = {
        {"titles on the first row above depth 1",
         {{3, 5, 10, 0, 0}, {2, 20, 0, 0, 0}},
         "mvx  3:         5        10  [ 5.000  2.000] mvskip  lvskip\n"
         "mvx  2:        20         0  [ 2.000       ]      -\n"},
        {"no titles at depth 1",
         {{1, 3, 0, 0, 0}},
         "mvx  1:         3         0  [ 3.000       ]      -\n"},
        {"no titles on a row with moves skipped",
         {{4, 2, 0, 7, 0}, {3, 2, 4, 0, 0}},
         "mvx  4:         2         0  [ 2.000       ]      7\n"
         "mvx  3:         2         4  [ 2.000  2.000]      -\n"},
        {"depths skipped only",
         {{5, 0, 0, 0, 4}},
         "mvx  5:         0         0  [             ]      -       4\n"},
        {"ratio restarts after a gap",
         {{5, 1, 10, 0, 0}, {3, 6, 0, 0, 0}},
         "mvx  5:         1        10  [ 1.000 10.000] mvskip  lvskip\n"
         "mvx  3:         6         0  [ 6.000       ]      -\n"},
        {"a count past 32 bits",
         {{2, 4294967302, 0, 0, 0}},
         "mvx  2: 4294967302         0  [4294967302.000       ] mvskip  lvskip\n"},
    };
    for (const Case& c : cases) {
        for (const Row& r : c.rows) {
            // Rows a case does not list are zero-initialised, so depth 0 marks an unused entry.
            if (r.depth == 0) continue;
            // One array holds both sides: the attacker's count at the odd index, the defender's at
            // the even one below it. Depth 3 uses mvx[7] and mvx[6].
            ctx.stats.mvx[2 * r.depth + 1] = r.att;
            ctx.stats.mvx[2 * r.depth] = r.def;
            ctx.stats.mvskip[r.depth] = r.mvskip;
            ctx.stats.lvskip[r.depth] = r.lvskip;
        }
        EXPECT_EQ(captured([&] { stats_search_block(ctx, true); }), c.want) << c.what;
        // The cases share one ctx, so the next case relies on this clearing. A count left behind
        // would add a row or change a ratio there.
        EXPECT_TRUE(all_zero(ctx.stats)) << c.what;
    }
}

TEST_F(StatsReportTest, SearchBlockSummaryLines) {
    SearchStats& s = ctx.stats;
    // The averages come from neighbouring counts: 754/28 = 26.9 candidates per entry, and 709/754
    // = 94.0% of the candidates executed.
    s.mate2_entries = 28, s.mate2_cand = 754, s.mate2_mvx = 709;
    // All three percentages are taken over the 8 calls, not over the lists: 2/8, 5/8 and 1/8.
    s.anti_calls = 8, s.anti_lists = 2, s.anti_moves = 5, s.anti_succ = 1;
    // The index is the depth shown in the first column. Rows go from the deepest down, depths
    // without counts are left out, and the last row adds them up: 26 + 1 = 27 lists, 302 + 9 = 311
    // in lsum.
    s.snoop_lists[2] = 26, s.snoop_steps[2] = 52, s.snoop_lsum[2] = 302;
    s.snoop_lists[4] = 1, s.snoop_steps[4] = 3, s.snoop_lsum[4] = 9;
    s.snoop_lists_ok[4] = 1, s.snoop_steps_ok[4] = 3, s.snoop_lsum_ok[4] = 9;
    // Entry 0 counts failures and entry 1 successes, and the line prints their sum first: 707 + 9
    // = 716, of which 9 are 1.3%.
    ctx.stats.m1_outcome[0] = 707, ctx.stats.m1_outcome[1] = 9;
    ctx.stats.sp1_outcome[1] = 2;
    ctx.stats.sm1tst = {40, 12, 30};
    s.piece_dist[0][3] = 86, s.piece_dist[1][2] = 50;
    // These must not appear in the text at level 1, yet the check of ctx.stats below requires them
    // to be cleared.
    s.cand_list[0] = 3, s.cand_list[2] = 1, s.full_list[30] = 4;  // level 2 only
    const std::string want =
        "mate2:       28,      754 cand [26.9],      709 mvx [94.0%]\n"
        "anti: 8, lists 2 [25.00%], moves 5 [62.50%], succ 1 [12.50%]\n"
        "subdep     lists      steps       lsum    lists+     steps+      lsum+\n"
        "     4         1          3          9         1          3          9\n"
        "     2        26         52        302         0          0          0\n"
        "   tot        27         55        311         1          3          9\n"
        "m1:        716,          9 succ [  1.3%]\n"
        "sp1:          2,          2 succ [100.0%]\n"
        "sm1tst:        40,        12 esc,        30 succ (75.0%)\n"
        " 2 pieces:          -          50\n"
        " 3 pieces:         86           -\n";
    EXPECT_EQ(captured([&] { stats_search_block(ctx, true); }), want);
    EXPECT_TRUE(all_zero(ctx.stats));
    // These are parts of ctx.stats, which was compared just above. Checking them singly tells
    // which one was left uncleared.
    EXPECT_TRUE(all_zero(ctx.stats.m1_outcome));
    EXPECT_TRUE(all_zero(ctx.stats.sp1_outcome));
    EXPECT_TRUE(all_zero(ctx.stats.sm1tst));
}

// The index is the list length. full_list fills the left column and cand_list the right, each with
// percentages of its own total. The averages are weighted by count, empty lists included: (3*30 +
// 33)/4 = 30.75 and (3*0 + 2)/4 = 0.50.
TEST_F(StatsReportTest, ListSizesAtLevelTwo) {
    opt.stats = 2;
    SearchStats& s = ctx.stats;
    s.full_list[30] = 3, s.full_list[33] = 1;
    s.cand_list[0] = 3, s.cand_list[2] = 1;
    const std::string want =
        "attl  0:          -                   3 [ 75.0]\n"
        "attl  2:          -                   1 [ 25.0]\n"
        "attl 30:          3 [ 75.0]           -\n"
        "attl 33:          1 [ 25.0]           -\n"
        "attlavg:      30.75                0.50\n";
    EXPECT_EQ(captured([&] { stats_search_block(ctx, true); }), want);
}

TEST_F(StatsReportTest, MateInTwoFilterAndPawnBoundLines) {
    SearchStats& s = ctx.stats;
    s.m2_fail_prom = 1, s.m2_fail_noesc = 2;
    // The index packs a row and a column as 4*row + column: 5 lands in row 1, column 1, and 38 in
    // row 9, column 2. The average is the mean index divided by 4: (0 + 0 + 5 + 38)/4/4 = 2.69.
    s.m2_esc_hist[0] = 2, s.m2_esc_hist[5] = 1, s.m2_esc_hist[38] = 1;
    // A different value for each outcome shows up any that is printed under the wrong label. The
    // values 1 to 12 add up to 78, the base of both percentages: 4/78 = 5.1% and 12/78 = 15.4%.
    for (int i = 0; i < M2C_COUNT; ++i) s.m2_outcome[i] = uint32_t(i + 1);
    // The percentages use the total over both columns and all rows, here 3 + 1 + 4 = 8, so row 3
    // shows 37.5% and 12.5%.
    s.m2_len[0][3] = 3, s.m2_len[1][3] = 1, s.m2_len[1][64] = 4;
    // The percentage in the in/out rows is mdb_in over the 8 calls: 2/8 = 25% at 3, and 0 at 5.
    s.mdb_calls = 8, s.mdb_done = 2, s.mdb_in[3] = 2, s.mdb_out[5] = 1;
    const std::string want =
        "m2 fail:       1 prom,       0 castle,       2 noesc\n"
        "m2e: avg 2.69, cnt = 4\n"
        " 0+        2  50.0%:        2       -       -       -  = 50.0   -    -    - \n"
        " 1+        1  25.0%:        -       1       -       -  =   -  25.0   -    - \n"
        " 9+        1  25.0%:        -       -       1       -  =   -    -  25.0   - \n"
        "m2c:       1 dunno,       2 ep,          3 illf,         4 illt [ 5.1%]\n"
        "m2c:       5 from,        6 beat,        7 move,         8 frst\n"
        "m2c:       9 othr,       10 thru,       11 rest,        12 succ [15.4%]\n"
        "m2ll  3 t/m:         3         1 [ 37.5%  12.5%]\n"
        "m2ll 64 t/m:         -         4 [  0.0%  50.0%]\n"
        "mdb:         8 calls,         2 done [ 25.0%]\n"
        "mdb in/out  3:         -          2 [ 25.00%]\n"
        "mdb in/out  5:         1          - [  0.00%]\n";
    EXPECT_EQ(captured([&] { stats_search_block(ctx, true); }), want);
    EXPECT_TRUE(all_zero(ctx.stats));
}

// The heuristic counters share their record with the search block, which
// prints before the memory report; they must survive it to be printed in
// their own block afterwards.
TEST_F(StatsReportTest, HeuristicLinesAfterTheSearchBlock) {
    SearchStats& s = ctx.stats;
    s.fac_calls = 10, s.fac_scans = 20, s.fac_checks = 3, s.fac_succ = 4;
    s.fact_calls = 5, s.fact_cand = 7, s.fact_succ = 1;
    s.fackm_calls = 4, s.fackm_inchk = 1, s.fackm_scans = 2, s.fackm_dirs = 3, s.fackm_used = 6;
    s.naked_calls = 3, s.naked_indir = 1, s.naked_succ = 2;
    s.smtfac_calls = 2;
    // The other tests leave these counters at 0 when they run the search block, so a search block
    // that wiped the whole record would still pass them. It would fail here, where the heuristic
    // lines are expected afterwards.
    EXPECT_EQ(captured([&] { stats_search_block(ctx, true); }), "");
    const std::string want =
        "fac  :        10 calls, 20 scans, 3 ck, 4 success (40.0%)\n"
        "fact :         5 calls, 7 candidates, 1 success (20.0%)\n"
        "fackm:         4 calls, 1 inchk, 2 scans, 3 dirs\n"
        "               6 used [1.50]\n"
        "naked:         3 calls, 1 indir, 2 success (66.7%)\n"
        "smtfac:        2 calls, 0 success (0.0%)\n";
    EXPECT_EQ(captured([&] { stats_heuristic_block(ctx, true); }), want);
    EXPECT_TRUE(all_zero(ctx.stats));

    // A line whose first counter is 0 is left out, whatever follows it.
    s.fac_scans = 5, s.naked_succ = 1;
    EXPECT_EQ(captured([&] { stats_heuristic_block(ctx, true); }), "");
}

// At level 2 a row of the generator tables whose six values are all 0 is
// left out; the per-piece row shows "-" for figures without pieces.
TEST_F(StatsReportTest, GeneratorTablesLeaveOutZeroRows) {
    // The first index of calls is the kind of check (none, one, double) and the second the side.
    // Black's call recorded neither moves nor pieces, so Black gets a call line but no table rows.
    // The "m" rows divide moves by pieces: 3/2 = 1.50 for the king, 0/1 = 0.00 for the rook.
    opt.stats = 2;
    ctx.moves.mg.calls[0][0] = 2;  // two calls for White, not in check
    ctx.moves.mg.calls[1][1] = 1;  // one for Black in check, no move recorded
    ctx.moves.mg.moves_by_fig[5] = 3;
    ctx.moves.mg.moves_by_side[0][0][5] = 3;
    ctx.moves.mg.pieces_by_idx[0][0][5] = 2;  // the white king at both calls
    ctx.moves.mg.pieces_by_idx[0][1][3] = 1;  // a white rook at one call, no move
    const std::string want =
        "mg         2 w; inchk:         2 none         0 one         0 double\n"
        "mg         1 b; inchk:         0 none         1 one         0 double\n"
        "mg   :         0 P         0 N         0 B         0 R         0 Q         3 K\n"
        "mg 0w:         0 P         0 N         0 B         0 R         0 Q         3 K\n"
        "mg 0w p         0 P         0 N         0 B         1 R         0 Q         2 K\n"
        "mg 0w m         - P         - N         - B      0.00 R         - Q      1.50 K\n"
        "mg  w m         - P         - N         - B      0.00 R         - Q      1.50 K\n";
    EXPECT_EQ(captured([&] { stats_generator_block(ctx, true); }), want);
    EXPECT_TRUE(all_zero(ctx.moves.mg));

    // At level 1 only the call lines; the lone-piece generator as "mG".
    opt.stats = 1;
    // The mg counters were cleared above, so no "mg" line comes before this one. The 9 moves are
    // not printed at level 1 but must still be cleared.
    ctx.moves.mgl.calls[2][1] = 4;
    ctx.moves.mgl.moves_by_fig[0] = 9;
    EXPECT_EQ(captured([&] { stats_generator_block(ctx, true); }),
              "mG         4 b; inchk:         0 none         0 one         4 double\n");
    EXPECT_TRUE(all_zero(ctx.moves.mgl));
}

TEST_F(StatsReportTest, MateMoveGeneratorAndExecutedMoves) {
    opt.stats = 2;
    // Index 1 is Black, shown as the "b" in "m1gb". White's counters are all 0 and give no line.
    // The pairs are pieces/moves.
    ctx.moves.m1g.calls[1] = 752, ctx.moves.m1g.empty[1] = 216;
    ctx.moves.m1g.impl_pieces[1] = 36, ctx.moves.m1g.impl_moves[1] = 20;
    EXPECT_EQ(captured([&] { stats_mate_gen_block(ctx, true); }),
              "m1gb      752, empty 216, expl 0/0, impl 36/20\n");
    EXPECT_TRUE(all_zero(ctx.moves.m1g));

    ctx.moves.made.by_idx[1] = 12, ctx.moves.made.by_idx[17] = 3;
    ctx.moves.made.by_fig[0][3] = 12, ctx.moves.made.by_fig[1][5] = 3;
    const std::string want =
        "mvx idx:         0/00        12/01         0/02         0/03\n"
        "mvx idx:         0/16         3/17         0/18         0/19\n"
        "mvx w:         0 P         0 N         0 B        12 R         0 Q         0 K\n"
        "mvx b:         0 P         0 N         0 B         0 R         0 Q         3 K\n";
    EXPECT_EQ(captured([&] { stats_executed_block(ctx, true); }), want);
    EXPECT_TRUE(all_zero(ctx.moves.made));

    // Level 1 prints no executed-move tables but still clears them.
    opt.stats = 1;
    ctx.moves.made.by_idx[0] = 1;
    EXPECT_EQ(captured([&] { stats_executed_block(ctx, true); }), "");
    EXPECT_TRUE(all_zero(ctx.moves.made));
}

// With the print flag clear, or below level 1, nothing is printed and every
// block is cleared all the same.
TEST_F(StatsReportTest, ClearsWithoutPrinting) {
    // The two ways to silence the report are tried apart: a high level with the print flag clear,
    // and the flag set at level 0.
    struct Case {
        int level;
        bool print;
    } cases[] = {{4, false}, {0, true}};
    for (const Case& c : cases) {
        opt.stats = c.level;
        // Counters belonging to the different blocks are set together, since stats_report has to
        // clear them all in one call. A block that returned early without printing and skipped its
        // clearing would be caught below.
        ctx.stats.mvx[5] = 3, ctx.stats.fac_calls = 2, ctx.stats.mdb_calls = 1;
        ctx.moves.mg.calls[0][0] = 1, ctx.moves.mgl.calls[0][1] = 1, ctx.moves.m1g.calls[0] = 1;
        ctx.moves.made.by_fig[0][0] = 1, ctx.stats.m1_outcome[0] = 1, ctx.stats.p1_outcome[1] = 1;
        ctx.stats.sm1_outcome[0] = 1, ctx.stats.sp1_outcome[1] = 1, ctx.stats.sm1tst.tests = 1;
        EXPECT_EQ(captured([&] { stats_report(ctx, c.print); }), "") << c.level;
        EXPECT_TRUE(all_zero(ctx.stats)) << c.level;
        EXPECT_TRUE(all_zero(ctx.moves.mg)) << c.level;
        EXPECT_TRUE(all_zero(ctx.moves.mgl)) << c.level;
        EXPECT_TRUE(all_zero(ctx.moves.m1g)) << c.level;
        EXPECT_TRUE(all_zero(ctx.moves.made)) << c.level;
        EXPECT_TRUE(all_zero(ctx.stats.m1_outcome) && all_zero(ctx.stats.p1_outcome)) << c.level;
        EXPECT_TRUE(all_zero(ctx.stats.sm1_outcome) && all_zero(ctx.stats.sp1_outcome)) << c.level;
        EXPECT_TRUE(all_zero(ctx.stats.sm1tst)) << c.level;
    }
}

}  // namespace
