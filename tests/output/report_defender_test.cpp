// The driver's analyses and their reports as a whole: the defender
// analysis with its lost/safe table and tree, and the verdicts that end
// without a line end.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>

#include "../support/search_setup.h"
#include "board/move_exec.h"
#include "frame/driver.h"
#include "ground/clock.h"
#include "report_fixture.h"
#include "search/refu_tab.h"

namespace {

// Runs the job's analyses with the mode given and returns the output with
// the time figures masked.
std::string analysed(const char* fen, int depth, int mode, bool with_table = true) {
    ts::TestRun run;
    // Static objects outlive the call, so the board is loaded again and the solution list cleared
    // before each analysis.
    static Board b;
    static Movelist sol;
    static auto refu = std::make_unique<RefuTab>();
    EXPECT_TRUE(reptest::load(b, fen));
    job.ana_mode = mode;
    ml_clear(sol);
    // The values are matched to the members of JobRun by position, so a member added or moved
    // there has to be followed here. A null table is how a caller asks for the verdict without the
    // lost and safe lines.
    JobRun r{depth,   &sol,      nullptr, with_table ? refu.get() : nullptr,
             nullptr, Verdict(), 0,       ts::test_counters().exec,
             0};
    job_clock_start();
    const std::string out = reptest::capture_stdout([&] { job_analyse(run.job(), b, r); });
    // OptionGuard saves opt and lang but not this field, so the mode is put back here for the
    // tests that follow.
    job.ana_mode = AM_ATTACK;
    EXPECT_EQ(moves_made(b), 0);
    // Masks the figure and keeps the word in brackets: "Time (virt) = 0.03 sec" becomes "Time
    // (virt) = T sec". The pattern also matches inside "Total Time (virt)", so that line needs no
    // expression of its own.
    static const std::regex secs("Time \\(([a-z]+)\\) = [0-9.]+ sec");
    return std::regex_replace(out, secs, "Time ($1) = T sec");
}

// The queen on b7 has already mated, so there is no defence to list: the verdict is followed by
// neither lost lines nor a closing table line.
TEST(DefenderReport, AlreadyMatedIsLostInZeroMoves) {
    reptest::OptionGuard guard;
    EXPECT_EQ(analysed("k7/1Q6/1K6/7p/7P/8/8/8 b - -", 2, AM_DEFEND),
              "Lost always (in at most 0 moves).\n"
              "Time (virt) = T sec\n");
    // With a print level the (empty) tree of 0 moves still closes.
    opt.print_depth = 1;
    EXPECT_EQ(analysed("k7/1Q6/1K6/7p/7P/8/8/8 b - -", 2, AM_DEFEND),
              "Lost always (in at most 0 moves).\n"
              "Time (virt) = T sec\n"
              "\n\nend of solution tree\n"
              "Total Time (virt) = T sec\n");
}

// The king on a8 is not in check but has no field, and the pawn on h5 is blocked. The verdict
// names 63 moves although a depth of 2 was asked for, and in spite of the print level no tree
// follows.
TEST(DefenderReport, StalematedIsNeverLostAndTheTimeFollowsOnTheSameLine) {
    reptest::OptionGuard guard;
    opt.print_depth = 1;
    EXPECT_EQ(analysed("k7/8/1QK5/7p/7P/8/8/8 b - -", 2, AM_DEFEND),
              "Not lost in 63 moves after: Time (virt) = T sec\n");
}

// Kb8 is the only legal move out of the check. Its table line shows just one mating answer, Qe8#,
// while the tree lists Qb7# as well.
TEST(DefenderReport, LostMovesCarryTheAttackersKeyAndTheTreeStartsWithTheDefence) {
    reptest::OptionGuard guard;
    opt.print_depth = 1;
    EXPECT_EQ(analysed("k7/8/1KQ5/8/8/8/8/8 b - -", 1, AM_DEFEND),
              "Lost always (in at most 1 moves).\n"
              "lost  1: Kb8     Qe8#    [  1+]\n"
              "Time (virt) = T sec\n"
              "\n"
              " Kb8    Qe8#  \n"
              "        Qb7#  \n"
              "\nend of solution tree\n"
              "Total Time (virt) = T sec\n");
}

TEST(DefenderReport, EscapesAreListedAndNotedAsSafe) {
    reptest::OptionGuard guard;
    opt.print_depth = 1;  // not lost: no tree
    const char* fen = "k7/8/1K6/2Q5/8/8/8/2r5 b - -";
    // Black has twelve legal moves, eleven with the rook and Kb8, which the table splits into six
    // lost and six safe. The escapes stand in the order of the safe lines. Rc2, Rc3 and Rc4 hold
    // because the rook can take on c8 once the queen leaves the file, and Rb1+ because the check
    // has to be answered first.
    const std::string escapes =
        "Not lost in 1 moves after: \tRc1 : c5 \n"
        "\tRc1 - b1 \n"
        "\tRc1 - c2 \n"
        "\tRc1 - c3 \n"
        "\tRc1 - c4 \n"
        "\tKa8 - b8 \n";
    EXPECT_EQ(analysed(fen, 1, AM_DEFEND), escapes +
                                               "lost  1: Rd1     Qc8#    [  1+]\n"
                                               "lost  2: Re1     Qc8#    [  1+]\n"
                                               "lost  3: Rf1     Qc8#    [  1+]\n"
                                               "lost  4: Rg1     Qc8#    [  1+]\n"
                                               "lost  5: Rh1     Qc8#    [  1+]\n"
                                               "lost  6: Ra1     Qc8#    [  1+]\n"
                                               "safe  1: Rxc5    --      [ 63-]   SOLUTION\n"
                                               "safe  2: Rb1+    --      [  1-]   SOLUTION\n"
                                               "safe  3: Rc2     --      [  1-]   SOLUTION\n"
                                               "safe  4: Rc3     --      [  1-]   SOLUTION\n"
                                               "safe  5: Rc4     --      [  1-]   SOLUTION\n"
                                               "safe  6: Kb8     --      [  1-]   SOLUTION\n"
                                               "Refu tab:   6 lost,   6 safe\n"
                                               "Time (virt) = T sec\n");
    // Without a table (-r, help jobs) only the verdict.
    EXPECT_EQ(analysed(fen, 1, AM_DEFEND, false), escapes + "Time (virt) = T sec\n");
}

TEST(AttackerReport, TableAndTreeFollowTheVerdictInTheirOrder) {
    reptest::OptionGuard guard;
    opt.print_depth = 1;
    // Shows in the closing line of the tree, which here adds the remark about duals; the defender
    // trees above leave the option alone and end without it.
    opt.dual = 999;
    // Black is to move and has no mate in one, so the report stops after the time, with no tree
    // despite the print level.
    EXPECT_EQ(analysed("k7/p7/2K5/8/8/8/8/7Q b - -", 1, AM_ATTACK),
              "No solution in 1 moves.\n"
              "Time (virt) = T sec\n");
    EXPECT_EQ(analysed("1k6/8/1KQ5/8/8/8/8/8 w - -", 1, AM_ATTACK),
              "Solution (in 1 moves):\n"
              "\tQc6 - e8 \n"
              "\tQc6 - b7 \n"
              "Time (virt) = T sec\n"
              "\n"
              " Qe8#  \n"
              " Qb7#  \n"
              "\nend of solution tree (no duals except at top)\n"
              "Total Time (virt) = T sec\n");
}

}  // namespace
