// The refutation table as printed: full lines, sub-lines of the same first
// move, reason texts, the two pairs of table names and the closing line.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/move_exec.h"
#include "output/refu_print.h"
#include "report_fixture.h"
#include "search/ana.h"
#include "search/refu_tab.h"

namespace {

using reptest::capture_stdout;
using reptest::legal_move;

// Each test gets a new object, so board, table and kept moves start afresh. The guard is the first
// member: it saves the options before SetUp changes the language, and it is destroyed last.
struct RefuPrint : ::testing::Test {
    reptest::OptionGuard guard;
    Board b;
    std::unique_ptr<RefuTab> t = std::make_unique<RefuTab>();
    void SetUp() override {
        ASSERT_TRUE(reptest::load(b, "k7/8/1K6/2Q5/8/8/8/2r5 w - -"));
        t->n_refu = t->n_solu = 0;
    }
    Move kept[8];
    int n_kept = 0;
    // The note functions take the reply by pointer, while reply returns a temporary. The copy in
    // kept gives it an address that lasts until the test ends; there is room for eight per test.
    const Move* keep(const Move& m) { return &(kept[n_kept++] = m); }
    // Reply of black after white's move `first`.
    Move reply(const char* first, const char* second) {
        const Move w = legal_move(b, first);
        // The reply is legal only in the position after white's move, so that move is played for
        // the lookup and taken back, which leaves the board as it was.
        move_exec(b, w);
        const Move r = legal_move(b, second);
        move_undo(b);
        return r;
    }
};

TEST_F(RefuPrint, TriesWithReasonsRepliesAndAnsweredDefences) {
    const Move qc4 = legal_move(b, "c5c4"), qc7 = legal_move(b, "c5c7"),
               ka6 = legal_move(b, "b6a6"), qe7 = legal_move(b, "c5e7");
    // The number given with a reason is one more than the one printed: 3 appears as 2- and the 1
    // given for Ka6 as 0-. A verdict prints its own number, so fails_within(2) appears as 2- too.
    refu_note_reason(t.get(), &qc4, RC_FAC, 3);
    refu_note_reply(t.get(), &qc7, keep(reply("c5c7", "c1c7")), Verdict::fails_within(2));
    refu_note_reason(t.get(), &ka6, 42, 1);
    Move rb1 = reply("c5e7", "c1b1");
    rb1.m_attr |= 0x10;  // as the search leaves an answered reply
    solu_note_answered(t.get(), &qe7, &rb1, Verdict::solved_in(1));
    // Qc7 already has a line among the refutations, so this entry is printed as a sub-line below
    // it, without the first move. It keeps its number in its own table, which is why solu 2
    // appears before solu 1.
    solu_note_answered(t.get(), &qc7, keep(reply("c5c7", "c1c2")), Verdict::solved_in(1));
    solu_note_answered(t.get(), &qe7, keep(reply("c5e7", "a8b8")), Verdict::solved_in(1));

    const std::string want =
        "refu  1: Qc4     --      [  2-]   FAC\n"
        "refu  2: Qc7     Rxc7    [  2-]\n"
        "solu          2: Rc2     [  1+]\n"
        "refu  3: Ka6     --      [  0-]   ?(42)\n"
        "solu  1: Qe7     Rb1+    [  1+]\n"
        "solu          3: Kb8     [  1+]\n"
        "Refu tab:   3 refu,   3 solu\n";
    EXPECT_EQ(capture_stdout([&] { refu_tab_print(&b, t.get()); }), want);
    // The printed marks are cleared first, so a second print is the same.
    EXPECT_EQ(capture_stdout([&] { refu_tab_print(&b, t.get()); }), want);
}

TEST_F(RefuPrint, EveryFirstMoveModeNamesTheTablesLostAndSafe) {
    const Move qc7 = legal_move(b, "c5c7"), qe7 = legal_move(b, "c5e7");
    // Entering the move through refu_note_lost turns the signs round compared with the tries
    // above: the first table now holds a 1+ and the second a 2-. The line names and the closing
    // line change to lost and safe with it.
    refu_note_lost(t.get(), &qc7, keep(reply("c5c7", "c1c7")), Verdict::solved_in(1));
    solu_note(t.get(), &qe7, nullptr, Verdict::fails_within(2), 1);
    EXPECT_EQ(capture_stdout([&] { refu_tab_print(&b, t.get()); }),
              "lost  1: Qc7     Rxc7    [  1+]\n"
              "safe  1: Qe7     --      [  2-]   SOLUTION\n"
              "Refu tab:   1 lost,   1 safe\n");
}

TEST_F(RefuPrint, ClosingLineOnlyWithBothTablesAndNothingWhenEmpty) {
    EXPECT_EQ(capture_stdout([&] { refu_tab_print(&b, t.get()); }), "");
    const Move qe7 = legal_move(b, "c5e7");
    solu_note_answered(t.get(), &qe7, keep(reply("c5e7", "a8b8")), Verdict::solved_in(1));
    EXPECT_EQ(capture_stdout([&] { refu_tab_print(&b, t.get()); }),
              "solu  1: Qe7     Kb8     [  1+]\n");
    // The table still holds its entry here, so the empty output is due to the missing board alone.
    EXPECT_EQ(capture_stdout([&] { refu_tab_print(nullptr, t.get()); }), "");
    EXPECT_EQ(capture_stdout([&] { refu_tab_print(&b, nullptr); }), "");
}

TEST_F(RefuPrint, EveryMovePlayedIsTakenBack) {
    const Move qc7 = legal_move(b, "c5c7");
    // Writing the reply as Rxc7 takes the position after Qc7, so the printer has to play the first
    // move on the caller's board.
    refu_note_reply(t.get(), &qc7, keep(reply("c5c7", "c1c7")), Verdict::fails_within(2));
    const std::string out = capture_stdout([&] { refu_tab_print(&b, t.get()); });
    EXPECT_EQ(out, "refu  1: Qc7     Rxc7    [  2-]\n");
    EXPECT_EQ(moves_made(b), 0);  // every move taken back
}

// A reply without an origin is no move: "--" and the reason, and the first
// move is not played for it.
TEST_F(RefuPrint, ReplyWithoutOriginPrintsTheReason) {
    const Move qc4 = legal_move(b, "c5c4");
    refu_note_reason(t.get(), &qc4, RC_FAC, 3);
    // Only the target and the figure are overwritten; the origin stays as refu_note_reason left
    // it. The line must come out the same as for Qc4 in the first test, so the origin alone
    // decides that there is no reply.
    t->refu_tab[0].reply.m_to = 0;
    t->refu_tab[0].reply.m_fig = 0;
    EXPECT_EQ(capture_stdout([&] { refu_tab_print(&b, t.get()); }),
              "refu  1: Qc4     --      [  2-]   FAC\n");
}

TEST(RefuReasons, TextsOfTheCodes) {
    EXPECT_STREQ(refu_reason_name(0), "");
    EXPECT_STREQ(refu_reason_name(RC_NOT_CHECK), "not a check move");
    EXPECT_STREQ(refu_reason_name(RC_SM_TFAC), "FAC (again)");
    EXPECT_STREQ(refu_reason_name(RC_IS_CHECK), "is a check move");
    // A code without a text of its own is shown by its number, as the 42 noted for Ka6 is in the
    // printed table.
    EXPECT_STREQ(refu_reason_name(15), "?(15)");
    EXPECT_STREQ(refu_reason_name(255), "?(255)");
}

}  // namespace
