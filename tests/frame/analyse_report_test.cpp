// The analysis and report of one position (the per-move report of -x):
// verdict lines after the prefix, key moves, tree, and the trace line that
// closes the analysis.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../output/report_fixture.h"
#include "../support/search_setup.h"
#include "board/move_exec.h"
#include "frame/driver.h"
#include "frame/job_run.h"

namespace {

using reptest::capture_stdout;

JobRun request(int depth, Movelist* sol) {
    return JobRun{depth, sol, nullptr, nullptr, nullptr, Verdict(), 0, ts::test_counters().exec, 0};
}

TEST(AnalyseAndReport, VerdictAfterThePrefixKeysAndTreeOnlyWhenSolved) {
    reptest::OptionGuard guard;
    opt.print_depth = 1;
    Board b;
    Movelist sol;
    ASSERT_TRUE(reptest::load(b, "1k6/8/1KQ5/8/8/8/8/8 w - -"));
    const std::string verdict =
        "\tSolution (in 1 moves):\n"
        "\tQc6 - e8 \n"
        "\tQc6 - b7 \n";
    struct {
        bool tree;
        std::string want;
    } cases[] = {
        {false, verdict},
        {true, verdict + "\n Qe8#  \n Qb7#  \n\nend of solution tree\n"},
    };
    for (const auto& c : cases) {
        ml_clear(sol);
        JobRun r = request(1, &sol);
        EXPECT_EQ(capture_stdout([&] { analyse_and_report(job_ctx(), b, r, "\t", c.tree); }),
                  c.want);
        EXPECT_EQ(r.result, Verdict::solved_in(1));
        EXPECT_EQ(moves_made(b), 0);
    }

    // Not solved: the bound after the prefix, and no tree even when asked.
    ASSERT_TRUE(reptest::load(b, "k7/8/1K6/2Q5/8/8/8/2r5 b - -"));
    ml_clear(sol);
    JobRun r = request(1, &sol);
    EXPECT_EQ(capture_stdout([&] { analyse_and_report(job_ctx(), b, r, "> ", true); }),
              "> No solution in 1 moves.\n");
}

// Under -x the analysis runs one move below the traced first move; its
// cost line still ends the trace there, at every trace level.
TEST(AnalyseAndReport, CostLineEndsTheTraceBelowTheFirstMove) {
    reptest::OptionGuard guard;
    Board b;
    Movelist sol;
    const std::regex cost_line(R"((^|\n)\+ *[0-9]+\n\tSolution \(in 1 moves\):\n)");
    for (int level : {0, 1, 63}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(reptest::load(b, "k7/8/1KQ5/8/8/8/8/8 b - -"));
        opt.trace = level;
        const Move kb8 = reptest::legal_move(b, "a8b8");
        ml_clear(sol);
        JobRun r = request(1, &sol);
        const std::string out = capture_stdout([&] {
            move_exec(b, kb8);
            analyse_and_report(job_ctx(), b, r, "\t", false);
            move_undo(b);
        });
        opt.trace = 0;
        EXPECT_EQ(std::regex_search(out, cost_line), level != 0) << out;
        EXPECT_EQ(trace_st.nest, 0);
    }
}

}  // namespace
