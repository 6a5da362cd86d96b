// The cells of the solution tree and the way the cursor reaches a column.
#include <gtest/gtest.h>

#include <string>

#include "output/solution_tree.h"
#include "report_fixture.h"

namespace {

using reptest::capture_stdout;

TEST(TreeCursor, ReachesEachColumnWithTabsOnlyFromALineStart) {
    struct {
        int current, target;
        const char* want;
    } cases[] = {
        {0, 0, ""},
        {0, 1, "       "},         // cell 1 of a new line: 7 spaces
        {0, 2, "\t      "},        // cell 2: one tab, 6 spaces
        {0, 3, "\t\t     "},       // cell 3: two tabs, 5 spaces
        {0, 8, "\t\t\t\t\t\t\t"},  // 56 columns are seven tabs exactly
        {0, 9, "\t\t\t\t\t\t\t       "},
        {1, 3, "              "},  // mid-line: spaces only
        {2, 2, ""},
        {3, 1, "\n       "},  // left of the current column: new line
        {3, 0, "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " -> " + std::to_string(c.target));
        tree_cursor = {c.current, c.target};
        EXPECT_EQ(capture_stdout([] { tree_goto_target(); }), c.want);
        EXPECT_EQ(tree_cursor.current, c.target);
        EXPECT_EQ(tree_cursor.target, c.target);
    }
}

TEST(TreeCursor, TabsLandOnTheCellColumn) {
    // Expanding the tabs (every 8 columns) must give exactly 7 columns per cell.
    for (int target = 1; target <= 20; ++target) {
        tree_cursor = {0, target};
        const std::string s = capture_stdout([] { tree_goto_target(); });
        int col = 0;
        for (char ch : s) col = ch == '\t' ? (col / 8 + 1) * 8 : col + 1;
        EXPECT_EQ(col, 7 * target) << target;
    }
}

TEST(TreeCursor, MarkerTexts) {
    struct {
        int n;
        const char* want;
    } cases[] = {{-1, "..."},     {1, "...+0"},    {3, "...+2"},
                 {100, "...+99"}, {101, "..+100"}, {999, "..+998"}};
    for (const auto& c : cases) EXPECT_STREQ(tree_marker_text(c.n), c.want) << c.n;
}

TEST(TreeCursor, CellsAreSevenCharactersAndAdvanceOneColumn) {
    reptest::OptionGuard guard;
    Board b;
    ASSERT_TRUE(reptest::load(b, "k7/3P4/8/8/8/8/8/K6R w - -"));
    tree_cursor = {0, 0};
    const Move rook = reptest::legal_move(b, "h1h8");
    const Move promo = reptest::legal_move(b, "d7d8q");
    std::string out = capture_stdout([&] {
        tree_move_cell(b, rook);  // Rh8+ padded to six
        tree_cursor.target = 1;
        tree_move_cell(b, promo);  // d8=Q+ padded too
        tree_cursor.target = 2;
        tree_marker_cell(3);
    });
    EXPECT_EQ(out, " Rh8+   d8=Q+  ...+2");
    EXPECT_EQ(tree_cursor.current, 3);
    // A key on a new line after a deeper cell starts at the left margin.
    tree_cursor.target = 0;
    out = capture_stdout([&] { tree_move_cell(b, rook); });
    EXPECT_EQ(out, "\n Rh8+  ");
}

}  // namespace
