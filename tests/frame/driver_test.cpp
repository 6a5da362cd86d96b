// The job driver's own part of a job: analysis mode, job type check and the
// job header.  What the analyses print after the header is tested with them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "../support/capture.h"
#include "../support/run_binary.h"
#include "../support/search_setup.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "frame/driver.h"
#include "ground/options.h"
#include "input/job.h"
#include "search/search_context.h"
#include "search/search_stats.h"
#include "stats/depth_line.h"

namespace {

// White Ke1 Rh1, black Ke8, white to move: a job with no short mate.
Board rook_board() {
    Board b;
    board_clear(b);
    board_add_piece(b, 0, F_KING, FLD_E1);
    board_add_piece(b, 0, F_ROOK, FLD_H1);
    board_add_piece(b, 1, F_KING, FLD_E8);
    b.tomove = 0;
    return b;
}

class JobRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        opt = Options{};
        opt.refu_suppress = true;
        job = Job{};
        job_set_type(JT_MATE);
        b = rook_board();
        ctx.sink.depth_line = stats_depth_line;
        search_context_attach(ctx, b);
        ml_clear(sol);
    }
    // The job as the driver runs it: its type as the test set it last.
    std::string run(int depth) {
        search_context_begin_job(ctx, job.jobtype, 0);
        ts::StdoutCapture cap;
        job_run(ctx, b, depth, nullptr, sol);
        return cap.take();
    }
    SearchContext ctx;
    Board b;
    Movelist sol;
};

TEST_F(JobRunTest, HeaderShowsRestrictionLevelOnlyBelow63) {
    const std::string pieces = "W:  Ke1 Rh1 (2)\nB:  Ke8 (1)\nFEN: 4k3/8/8/8/8/8/8/4K2R w - -\n";
    struct Case {
        int level;
        const char* line;
    } cases[] = {
        {999, "analysing (mate in 2 moves):\n"},
        {0, "analysing (mate in 2 moves) [restriction level 0]:\n"},
        {62, "analysing (mate in 2 moves) [restriction level 62]:\n"},
        {63, "analysing (mate in 2 moves):\n"},
        {127, "analysing (mate in 2 moves):\n"},
    };
    for (const Case& c : cases) {
        opt.restrict_level = c.level;
        std::string head = pieces + c.line;
        EXPECT_EQ(run(2).substr(0, head.size()), head) << c.level;
    }
}

TEST_F(JobRunTest, HeaderNamesJobTypeAndDepth) {
    job_set_type(JT_HELPSTALE);
    std::string out = run(3);
    EXPECT_NE(out.find("\nanalysing (helpstalemate in 3 moves):\n"), std::string::npos) << out;
}

TEST_F(JobRunTest, UndefinedJobTypeIsRefusedAfterSettingTheMode) {
    job.jobtype = 6;
    job.ana_mode = 0;
    EXPECT_EQ(run(2), "Cannot yet do undefined jobs.\n");
    EXPECT_EQ(job.ana_mode, AM_ATTACK);
    opt.defender_first = true;
    job.ana_mode = AM_ATTACK | AM_DEFEND;
    EXPECT_EQ(run(2), "Cannot yet do undefined jobs.\n");
    EXPECT_EQ(job.ana_mode, AM_AFTER);
}

TEST_F(JobRunTest, MateGeneratorCountsStartAfreshForEveryJob) {
    ctx.moves.m1g.calls[0] = ctx.moves.m1g.calls[1] = 77;
    opt.stats = 0;  // cleared even when nothing is printed
    run(2);
    for (int side = 0; side < 2; ++side) {
        EXPECT_EQ(ctx.moves.m1g.calls[side], 0u) << side;
        EXPECT_EQ(ctx.moves.m1g.expl_moves[side], 0u) << side;
        EXPECT_EQ(ctx.moves.m1g.impl_moves[side], 0u) << side;
    }
}

template <class T>
bool all_zero(const T& x) {
    static const T zero{};
    return std::memcmp(&x, &zero, sizeof x) == 0;
}

// Without -s nothing of the statistics is printed, yet every counter is
// cleared after the job, so that the next job counts only its own work.
TEST_F(JobRunTest, StatisticsClearedAfterEveryJobWithoutPrinting) {
    opt.stats = 0;
    opt.refu_suppress = false;
    ctx.stats.mvx[7] = 5, ctx.stats.fac_calls = 3, ctx.moves.mg.calls[0][0] = 2;
    ctx.moves.mgl.calls[1][1] = 1, ctx.moves.made.by_idx[0] = 4, ctx.stats.m1_outcome[1] = 6;
    const std::string out = run(2);
    ASSERT_NE(out.find("No solution in "), std::string::npos) << out;  // it ran
    for (const char* head : {"\n# ", "\nmvx", "\nmg ", "\nm1:", "\nm1g", "\nmate2:"})
        EXPECT_EQ(out.find(head), std::string::npos) << head << "\n" << out;
    EXPECT_TRUE(all_zero(ctx.stats));
    EXPECT_TRUE(all_zero(ctx.moves.mg));
    EXPECT_TRUE(all_zero(ctx.moves.mgl));
    EXPECT_TRUE(all_zero(ctx.moves.m1g));
    EXPECT_TRUE(all_zero(ctx.moves.made));
    EXPECT_TRUE(all_zero(ctx.stats.m1_outcome));
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

size_t line_index(const std::vector<std::string>& v, const std::string& prefix, size_t from) {
    for (size_t i = from; i < v.size(); ++i)
        if (v[i].compare(0, prefix.size(), prefix) == 0) return i;
    return v.size();
}

// The per-job statistics line after the "Time" report: depth, seconds,
// speed and the nodes the memory created and evicted in this job.
TEST(JobStatsLine, ShowsDepthSpeedAndThisJobsMemoryCounts) {
    const std::string mate = "wKe1\nwRh1\nbKe8\nj\n.\n";
    // The first job uses the memory (depth 4), the second does not (depth 2).
    const std::string input = "z4w\n" + mate + "z2w\n" + mate;
    const ts::RunOutput r = ts::run_kalvo("-s -r", input, "stats_line");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> v = lines_of(r.out);
    const std::regex shape(
        R"(#  ([0-9]) [ 0-9]{4}[0-9]\.[0-9]{2} [ 0-9][0-9]\.[0-9]{2} [ 0-9]{10}-[ 0-9]{9})");

    const size_t t1 = line_index(v, "Time (", 0);
    ASSERT_LT(t1 + 2, v.size()) << r.out;
    const std::string& first = v[t1 + 1];
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_EQ(first.substr(0, 4), "#  4");
    // The search block comes first, then the memory's report, then the
    // generator counts.
    EXPECT_EQ(v[t1 + 2].substr(0, 7), "mvx  4:");
    const size_t a = line_index(v, "acm statistics:", t1);
    const size_t g = line_index(v, "mg ", t1);
    EXPECT_LT(a, g) << r.out;
    EXPECT_LT(g, v.size()) << r.out;
    // Its counts and speed are those of the memory's own report.
    unsigned long created = 0, evicted = 0;
    size_t k = t1 + 3;
    while (k < v.size() && v[k].find(" in/out ") == std::string::npos) ++k;
    ASSERT_LT(k, v.size()) << r.out;
    ASSERT_EQ(std::sscanf(v[k].c_str(), "%lu/%lu", &created, &evicted), 2) << v[k];
    EXPECT_GT(created, 0u);
    char tail[32];
    std::snprintf(tail, sizeof tail, " %10lu-%9lu", created, evicted);
    EXPECT_EQ(first.substr(first.size() - 21), tail) << first;
    const size_t c = line_index(v, "apx costs:", t1);
    ASSERT_LT(c, v.size());
    const std::string speed = v[c].substr(v[c].find(", speed ") + 8);
    EXPECT_EQ(first.substr(14, 5), std::string(5 - speed.size(), ' ') + speed) << first;

    // The job without the memory reports no nodes, not the first job's.
    const size_t t2 = line_index(v, "Time (", t1 + 1);
    ASSERT_LT(t2 + 1, v.size()) << r.out;
    EXPECT_EQ(v[t2 + 1].substr(0, 4), "#  2");
    EXPECT_TRUE(std::regex_match(v[t2 + 1], shape)) << v[t2 + 1];
    EXPECT_EQ(v[t2 + 1].substr(19), "          0-        0");

    // Without -s there is no such line.
    const ts::RunOutput quiet = ts::run_kalvo("-r", input, "stats_line_quiet");
    for (const std::string& l : lines_of(quiet.out)) EXPECT_NE(l.substr(0, 2), "# ") << l;
}

}  // namespace
