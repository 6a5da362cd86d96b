// The solution tree and the principal variation of help play: continuations
// fetched ply by ply, dual suppression by the -u depth, and the extra ply of
// a tree that starts with the defender's move.
#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "../support/search_setup.h"
#include "acm/acm_flags.h"
#include "board/board.h"
#include "ground/options.h"
#include "input/fen.h"
#include "input/job.h"
#include "movegen/move_gen.h"
#include "output/notation.h"
#include "output/pv.h"
#include "output/solution_tree.h"
#include "search/do_help.h"

namespace {

struct HelpTreeTest : ::testing::Test {
    Board b;
    int saved_dual = 0, saved_print = 0;
    long saved_e = 0;
    void SetUp() override {
        lang.in = LANG_ENGLISH;
        lang.out = LANG_ENGLISH;
        test_acm_flags = 0;
        saved_dual = opt.dual;
        saved_print = opt.print_depth;
        saved_e = opt.e_level;
        opt.e_level = 0;
    }
    void TearDown() override {
        opt.dual = saved_dual;
        opt.print_depth = saved_print;
        opt.e_level = saved_e;
    }
    void load(const char* fen, int jobtype) {
        board_clear(b);
        ASSERT_TRUE(fen_read(fen, b)) << fen;
        job_set_type(jobtype);
    }
    // The legal moves of the side to move with these standard texts, in
    // the order given, into out.
    void pick(Movelist& out, std::initializer_list<const char*> texts) {
        Movelist all;
        move_gen(b, &all);
        ml_clear(out);
        for (const char* t : texts) {
            for (const Move* m = all.ml_first; m; m = m->link)
                if (std::string(move_san(b, *m)) == t) *out.ml_end++ = *m;
        }
        ml_relink(out);
        EXPECT_EQ(ml_count(out), int(texts.size()));
    }
};

std::string captured() {
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

struct DualCase {
    int plies;
    int dual;  // -u depth
    int want;  // continuations kept
};

// Black to move has three first moves of helpmates in 2 moves.
const DualCase dual_cases[] = {
    {4, 0, 3},             // all keys
    {4, 1, 3},             // the solution is longer than the -u depth: all
    {4, 2, 1},             // -u covers the depth: one key only
    {6, 1, 3}, {6, 2, 1},  // solved in 2 of 3 moves, within -u: reduced to the first
};

TEST_F(HelpTreeTest, ContinuationsAreReducedWhereDualsAreSuppressed) {
    for (const DualCase& c : dual_cases) {
        load("5Q2/Q7/6k1/4p3/8/8/7K/8 b - -", JT_HELPMATE);
        SCOPED_TRACE(std::to_string(c.plies) + " plies, -u " + std::to_string(c.dual));
        opt.dual = c.dual;
        Movelist next;
        const AnaResult r = tree_next_help(job_ctx(), b, c.plies, next);
        EXPECT_EQ(r, 9u);  // solved in 4 plies
        EXPECT_EQ(ml_count(next), c.want);
    }
}

TEST_F(HelpTreeTest, UnsolvedContinuationLeavesTheListEmpty) {
    load("8/5p1p/K3p3/6P1/8/8/8/2k5 w - -", JT_HELPMATE);
    for (int u : {0, 5}) {
        opt.dual = u;
        Movelist next;
        const AnaResult r = tree_next_help(job_ctx(), b, 4, next);
        EXPECT_EQ(r & 1, 0u);
        EXPECT_EQ(ml_count(next), 0);
    }
}

TEST_F(HelpTreeTest, DefenderFirstTreeHasOneMorePly) {
    // White's first moves Kg6 and Kf7, each answered so that black is
    // mated: 1.Kg6 Kg8 2.Ra8# and 1.Kf7 Kh7 2.Rh1#.
    load("7k/8/5K2/8/8/8/8/R7 w - -", JT_HELPMATE);
    Movelist firsts;
    pick(firsts, {"Kg6", "Kf7"});
    opt.print_depth = 63;
    opt.dual = 0;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(solution_tree_print(job_ctx(), b, 1, true, firsts), 1);
    EXPECT_EQ(captured(),
              "\n"
              " Kg6    Kg8    Ra8#  \n"
              " Kf7    Kh7    Rh1#  \n"
              "\nend of solution tree\n");

    char pv[200];
    pv_build(job_ctx(), b, 1, true, firsts.ml_first, pv, sizeof pv);
    EXPECT_STREQ(pv, " Kg6 Kg8 Ra8#");
}

TEST_F(HelpTreeTest, PrintLevelEndsTheTreeInAMarker) {
    // 1...Kd1 2.Kc3 Kc1 3.Rg1#.  The print level counts plies: three are
    // printed as moves and the last as a marker, four print the line whole.
    load("8/8/8/1Bp5/6R1/8/1K1k4/8 b - -", JT_HELPMATE);
    Movelist keys;
    pick(keys, {"Kd1"});
    opt.dual = 0;
    tree_cursor_reset();
    ::testing::internal::CaptureStdout();
    tree_help(job_ctx(), b, 4, keys, 3);
    EXPECT_EQ(captured(), " Kd1    Kc3    Kc1    ...+0");
    tree_cursor_reset();
    ::testing::internal::CaptureStdout();
    tree_help(job_ctx(), b, 4, keys, 4);
    EXPECT_EQ(captured(), " Kd1    Kc3    Kc1    Rg1#  ");

    char pv[200];
    pv_build(job_ctx(), b, 2, false, keys.ml_first, pv, sizeof pv);
    EXPECT_STREQ(pv, " Kd1 Kc3 Kc1 Rg1#");
    // A buffer too small for the second move keeps only the first.
    pv_build(job_ctx(), b, 2, false, keys.ml_first, pv, 8);
    EXPECT_STREQ(pv, " Kd1");
}

}  // namespace
