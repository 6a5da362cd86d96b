// The verdict lines of the job driver's analyses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/board_setup.h"
#include "../support/search_setup.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "frame/acm_decision.h"
#include "frame/driver.h"
#include "ground/clock.h"
#include "ground/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "movegen/move_gen.h"
#include "search/dispatch.h"
#include "search/refu_tab.h"

namespace {

struct Analysed {
    std::string out;
    Verdict result;
    int sol_count;
};

Analysed analyse(const char* fen, int jobtype, int depth, int mode) {
    ts::TestRun run;
    static Board b;
    static Movelist sol;
    static auto refu = std::make_unique<RefuTab>();
    ts::attach(b);
    board_clear(b);
    EXPECT_TRUE(fen_read(fen, b)) << fen;
    job_set_type(jobtype);
    job.ana_mode = mode;
    run.ctx.acm_flags = 0;
    ml_clear(sol);
    JobRun r{depth, &sol, nullptr, refu.get(), nullptr, Verdict(), 0, ts::test_counters().exec, 0};
    job_clock_start();
    // These cases are about the verdict lines; the table has its own tests.
    opt.refu_suppress = true;
    ::testing::internal::CaptureStdout();
    job_analyse(run.job(), b, r);
    std::string out = ::testing::internal::GetCapturedStdout();
    opt.refu_suppress = false;
    job.ana_mode = AM_ATTACK;
    return {out, r.result, ml_count(sol)};
}

// The output up to the time report, which carries a varying figure.
std::string before_time(const std::string& out) {
    const size_t t = out.find("Time (");
    EXPECT_NE(t, std::string::npos) << out;
    EXPECT_EQ(out.find("Time (", t + 1), std::string::npos) << out;
    return out.substr(0, t);
}

TEST(JobAnalyse, AttackerVerdicts) {
    const Analysed mate = analyse("k7/2K5/3Q4/8/8/8/8/8 w - -", JT_MATE, 2, AM_ATTACK);
    EXPECT_EQ(mate.result, Verdict::solved_in(1));
    const std::string text = before_time(mate.out);
    EXPECT_EQ(text.rfind("Solution (in 1 moves):\n", 0), 0u) << text;
    EXPECT_NE(text.find("\tQd6 - a6 \n"), std::string::npos) << text;
    size_t lines = 0;
    for (char c : text) lines += c == '\t';
    EXPECT_EQ(int(lines), mate.sol_count);

    const Analysed none = analyse("k7/8/8/8/8/8/8/K6N w - -", JT_MATE, 2, AM_ATTACK);
    EXPECT_FALSE(none.result.solved());
    EXPECT_EQ(before_time(none.out),
              "No solution in " + std::to_string(none.result.moves()) + " moves.\n");
}

TEST(JobAnalyse, DefenderVerdicts) {
    struct {
        const char* fen;
        int depth;
        const char* want;
    } cases[] = {
        // Already checkmated: lost in 0.
        {"k7/1Q6/1K6/7p/7P/8/8/8 b - -", 2, "Lost always (in at most 0 moves).\n"},
        // Stalemated in a mate job: never lost, no escape listed, no line end.
        {"k7/8/1QK5/7p/7P/8/8/8 b - -", 2, "Not lost in 63 moves after: "},
        // The only move, Kb8, allows Qe8 mate.
        {"k7/8/1KQ5/8/8/8/8/8 b - -", 1, "Lost always (in at most 1 moves).\n"},
        // Kh8 is mated at once (a8=Q), Kf8 only in 2: the longest counts.
        {"6k1/P7/6Q1/8/8/8/8/4K3 b - -", 2, "Lost always (in at most 2 moves).\n"},
        // In 1, Kf8 escapes.
        {"6k1/P7/6Q1/8/8/8/8/4K3 b - -", 1, "Not lost in 1 moves after: \tKg8 - f8 \n"},
        // Rxc5 and the rook moves that keep the c-file are escapes.
        {"k7/8/1K6/2Q5/8/8/8/2r5 b - -", 1, "Not lost in 1 moves after: \t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const Analysed a = analyse(c.fen, JT_MATE, c.depth, AM_DEFEND);
        const std::string text = before_time(a.out);
        EXPECT_EQ(text.substr(0, std::string(c.want).size()), c.want) << text;
        if (c.want[0] == 'L') {
            EXPECT_EQ(text, c.want);
        }
    }
}

TEST(JobAnalyse, EscapesAreExactlyTheMovesAfterWhichTheOpponentFails) {
    ts::TestRun run;
    static Board b;
    ts::attach(b);
    board_clear(b);
    ASSERT_TRUE(fen_read("k7/8/1K6/2Q5/8/8/8/2r5 b - -", b));
    job_set_type(JT_MATE);
    run.ctx.acm_flags = 0;
    Movelist all;
    move_gen(b, &all);
    int escapes = 0, lost = 0;
    for (const Move* m = all.ml_first; m; m = m->link) {
        move_exec(b, *m);
        const bool solved = ana_dispatch(run.job(), b, 1, nullptr, nullptr, nullptr).solved();
        move_undo(b);
        (solved ? lost : escapes) += 1;
    }
    ASSERT_GT(escapes, 0);
    ASSERT_GT(lost, 0);
    const Analysed a = analyse("k7/8/1K6/2Q5/8/8/8/2r5 b - -", JT_MATE, 1, AM_DEFEND);
    const std::string text = before_time(a.out);
    int tabs = 0;
    for (char c : text) tabs += c == '\t';
    EXPECT_EQ(tabs, escapes) << text;
    EXPECT_EQ(a.sol_count, 0);  // the first moves are handed back only when lost
}

TEST(JobAnalyse, ModeFifteenDefendsOneMoveShorterOnlyAfterAFailedAttack) {
    const int all = AM_ATTACK | AM_STOP | AM_SHORTEN | AM_DEFEND;
    // Black cannot mate with a bare king; it is mated in 1 whatever it plays.
    const Analysed failed = analyse("k7/8/1KQ5/8/8/8/8/8 b - -", JT_MATE, 2, all);
    EXPECT_EQ(before_time(failed.out),
              "No solution in 63 moves.\nLost always (in at most 1 moves).\n");
    EXPECT_EQ(failed.result, Verdict::solved_in(1));
    EXPECT_EQ(failed.sol_count, 1);  // Kb8, the only move

    const Analysed solved = analyse("k7/2K5/3Q4/8/8/8/8/8 w - -", JT_MATE, 2, all);
    const std::string text = before_time(solved.out);
    EXPECT_EQ(text.rfind("Solution (in 1 moves):\n", 0), 0u);
    EXPECT_EQ(text.find("Lost"), std::string::npos);
    EXPECT_EQ(text.find("Not lost"), std::string::npos);
}

}  // namespace
