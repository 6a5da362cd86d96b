// The analysis and report of one position (the per-move report of -x):
// verdict lines after the prefix, key moves, tree, and the trace line that
// closes the analysis.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "../output/report_fixture.h"
#include "../support/search_setup.h"
#include "board/move_exec.h"
#include "frame/driver.h"
#include "frame/job_run.h"
#include "search/refu_tab.h"

namespace {

using reptest::capture_stdout;

JobRun request(int depth, Movelist* sol) {
    return JobRun{depth, sol, nullptr, nullptr, nullptr, Verdict(), 0, ts::test_counters().exec, 0};
}

TEST(AnalyseAndReport, VerdictAfterThePrefixKeysAndTreeOnlyWhenSolved) {
    ts::TestRun run;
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
        EXPECT_EQ(capture_stdout([&] { analyse_and_report(run.job(), b, r, "\t", c.tree); }),
                  c.want);
        EXPECT_EQ(r.result, Verdict::solved_in(1));
        EXPECT_EQ(moves_made(b), 0);
    }

    // Not solved: the bound after the prefix, and no tree even when asked.
    ASSERT_TRUE(reptest::load(b, "k7/8/1K6/2Q5/8/8/8/2r5 b - -"));
    ml_clear(sol);
    JobRun r = request(1, &sol);
    EXPECT_EQ(capture_stdout([&] { analyse_and_report(run.job(), b, r, "> ", true); }),
              "> No solution in 1 moves.\n");
}

// A run whose context and board are traced to the given level (0:
// untraced), for the job set up last.
struct Traced {
    ts::TestRun run;
    ExecTrace trace;
    SearchContext& ctx = run.job();
    Traced(Board& b, int level) {
        trace.level = level;
        ctx.trace = level ? &trace : nullptr;
        search_context_attach(ctx, b);
    }
};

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
        Traced run(b, level);
        const Move kb8 = reptest::legal_move(b, "a8b8");
        ml_clear(sol);
        JobRun r = request(1, &sol);
        const std::string out = capture_stdout([&] {
            move_exec(b, kb8);
            analyse_and_report(run.ctx, b, r, "\t", false);
            move_undo(b);
        });
        EXPECT_EQ(std::regex_search(out, cost_line), level != 0) << out;
        EXPECT_EQ(run.trace.nest, 0);
    }
}

// The report's printers play the keys, the refutations and the tree's
// moves again, and search for the tree: none of that is the analysis's
// work, so nothing after the analysis's cost line is traced.
TEST(AnalyseAndReport, PrintersPlayUntraced) {
    reptest::OptionGuard guard;
    opt.print_depth = 3;
    Board b;
    Movelist sol;
    auto refu = std::make_unique<RefuTab>();
    ASSERT_TRUE(reptest::load(b, "k7/8/2K5/8/8/8/8/7R w - -"));
    Traced run(b, 63);
    JobRun r = request(2, &sol);
    r.refu = refu.get();
    const std::string out = capture_stdout([&] { analyse_and_report(run.ctx, b, r, "", true); });
    const size_t verdict = out.find("Solution (in 2 moves):");
    ASSERT_NE(verdict, std::string::npos) << out;
    EXPECT_NE(out.find("\n+"), std::string::npos) << out;  // the analysis is traced
    EXPECT_EQ(out.find("\n+", verdict), std::string::npos) << out.substr(verdict);
    EXPECT_NE(out.find("end of solution tree", verdict), std::string::npos) << out;
    EXPECT_EQ(run.trace.nest, 0);
}

}  // namespace
