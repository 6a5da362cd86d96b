// The solution tree and the principal variation of help play: continuations
// fetched ply by ply, dual suppression by the -u depth, and the extra ply of
// a tree that starts with the defender's move.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "../support/board_setup.h"
#include "../support/corpus.h"
#include "../support/random_position.h"
#include "../support/reference_search.h"

#include "../support/search_setup.h"
#include "acm/acm_flags.h"
#include "board/board.h"
#include "board/move_exec.h"
#include "board/position_output.h"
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
    ts::TestRun run;

    Board b;
    int saved_dual = 0, saved_print = 0;
    long saved_e = 0;
    void SetUp() override {
        lang.in = LANG_ENGLISH;
        lang.out = LANG_ENGLISH;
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
        ts::keep_history(b);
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
        const PlyVerdict r = tree_next_help(run.job(), b, c.plies, next);
        EXPECT_EQ(r, PlyVerdict::solved_in(4));
        EXPECT_EQ(ml_count(next), c.want);
    }
}

TEST_F(HelpTreeTest, UnsolvedContinuationLeavesTheListEmpty) {
    load("8/5p1p/K3p3/6P1/8/8/8/2k5 w - -", JT_HELPMATE);
    for (int u : {0, 5}) {
        opt.dual = u;
        Movelist next;
        const PlyVerdict r = tree_next_help(run.job(), b, 4, next);
        EXPECT_FALSE(r.solved());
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
    EXPECT_EQ(solution_tree_print(run.job(), b, 1, true, firsts), 1);
    EXPECT_EQ(captured(),
              "\n"
              " Kg6    Kg8    Ra8#  \n"
              " Kf7    Kh7    Rh1#  \n"
              "\nend of solution tree\n");

    char pv[200];
    pv_build(run.job(), b, 1, true, firsts.ml_first, pv, sizeof pv);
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
    tree_help(run.job(), b, 4, keys, 3);
    EXPECT_EQ(captured(), " Kd1    Kc3    Kc1    ...+0");
    tree_cursor_reset();
    ::testing::internal::CaptureStdout();
    tree_help(run.job(), b, 4, keys, 4);
    EXPECT_EQ(captured(), " Kd1    Kc3    Kc1    Rg1#  ");

    char pv[200];
    pv_build(run.job(), b, 2, false, keys.ml_first, pv, sizeof pv);
    EXPECT_STREQ(pv, " Kd1 Kc3 Kc1 Rg1#");
    // A buffer too small for the second move keeps only the first.
    pv_build(run.job(), b, 2, false, keys.ml_first, pv, 8);
    EXPECT_STREQ(pv, " Kd1");
}

// ------------------------------------------- every solution in the tree

// The lines of exactly `plies` plies that end with the side then to move
// suffering the goal: the solutions of help play at that length.
long count_solutions(Board& b, int plies) {
    if (plies == 0) return ts::goal_now(b) ? 1 : 0;
    Movelist l;
    if (!move_gen(b, &l)) return 0;
    long n = 0;
    for (const Move* m = l.ml_first; m; m = m->link) {
        move_exec(b, *m);
        n += count_solutions(b, plies - 1);
        move_undo(b);
    }
    return n;
}

// A complete tree ends each solution in a line of its own: the lines
// between the tree's opening blank line and its closing line.
long tree_lines(const std::string& out) {
    const size_t end = out.find("\nend of solution tree");
    long n = 0;
    for (size_t i = 1; i < end; ++i) n += out[i] == '\n';
    return n;
}

std::string fen_of(const Board& b) {
    char board[100], colour[4];
    fen_board_text(b, board);
    fen_colour_text(b, colour);
    return std::string(board) + " " + colour;
}

struct TreeJob {
    std::string what;
    int plies;  // the shortest solution, the length the tree shows
};

// Prints the complete tree of the shortest solution, as the driver does
// (a tree of an odd ply count, at least three, starts with the mating side's move), and
// compares its lines with every solution the brute force finds.
void expect_tree_complete(HelpTreeTest& t, const TreeJob& job_case) {
    SCOPED_TRACE(job_case.what + ", " + std::to_string(job_case.plies) + " plies");
    Movelist firsts;
    const PlyVerdict r = do_help(t.run.job(), t.b, job_case.plies, &firsts, nullptr);
    ASSERT_TRUE(r.solved());
    ASSERT_EQ(r.plies(), job_case.plies);
    const long want = count_solutions(t.b, job_case.plies);
    ASSERT_GT(want, 0);
    ::testing::internal::CaptureStdout();
    solution_tree_print(t.run.job(), t.b, job_case.plies / 2, job_case.plies % 2 == 1, firsts);
    EXPECT_EQ(tree_lines(captured()), want);
}

TEST_F(HelpTreeTest, CompleteTreeShowsEverySolution) {
    opt.print_depth = 63;
    opt.dual = 0;
    // The two positions that lost the second mate of the last ply.
    load("6n1/8/8/8/3n4/n1b5/k7/2K4R w - -", JT_HELPMATE);  // Rd1 Ne2#, Nb3#
    expect_tree_complete(*this, {"knights", 2});
    load("7B/p7/8/8/8/k7/2p5/1K6 w - -", JT_HELPMATE);  // Ka1 c1=Q#, c1=R#
    expect_tree_complete(*this, {"promotions", 2});

    std::mt19937 rng(20270102);
    int trees = 0;
    for (int attempt = 0; attempt < 20000 && trees < 300; ++attempt) {
        const int type = attempt % 2 ? JT_HELPSTALE : JT_HELPMATE;
        // Up to two pieces a side, either side to move.
        ts::random_position(b, rng, 2, 2, "QRBNPP", "QRBNPP");
        job_set_type(type);
        // The shortest solution; a tree has at least two plies (one move
        // and the reply, or the mating side's move and one more move).
        for (int p = 0; p <= 4; ++p) {
            if (!do_help(run.job(), b, p, nullptr, nullptr).solved()) continue;
            if (p >= 2) {
                expect_tree_complete(*this, {(type == JT_HELPMATE ? "h# " : "h= ") + fen_of(b), p});
                ++trees;
            }
            break;
        }
    }
    EXPECT_EQ(trees, 300);
}

TEST_F(HelpTreeTest, CompleteTreeShowsEverySolutionOfCorpusProblems) {
    opt.print_depth = 63;
    opt.dual = 0;
    int trees = 0;
    for (const ts::Problem& p : ts::load_corpus({"helpmate", "helpstalemate"})) {
        if (!p.solved || p.length > 2) continue;
        load(p.fen.c_str(), ts::job_type_of(p.type));
        expect_tree_complete(*this, {p.type + " " + p.fen, 2 * p.length});
        ++trees;
    }
    EXPECT_GT(trees, 50);
}

}  // namespace
