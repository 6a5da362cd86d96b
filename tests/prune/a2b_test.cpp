// The pawn-ending bound: when it applies, what it may never claim, and the
// pawn geometry it is built from.
#include <gtest/gtest.h>

#include <memory>

#include "../support/board_setup.h"
#include "../support/search_setup.h"
#include "input/job.h"
#include "prune/a2b.h"
#include "search/search_stats.h"

namespace {

struct Case {
    const char* fen;
    int h;
    int want;  // -1: above h
};

TEST(A2bBound, AppliesOnlyToKingAndPawnsWithoutRights) {
    ts::TestRun run;
    const Case cases[] = {
        // A piece besides the pawns.
        {"k7/8/8/8/8/8/P7/KN6 w - -", 1, 1},
        // A castling right left.
        {"k7/8/8/8/8/8/P7/4K2R w K -", 1, 1},
    };
    auto b = std::make_unique<Board>();
    for (const Case& c : cases) {
        ASSERT_TRUE(ts::load_fen(*b, c.fen));
        const uint32_t calls = run.job().stats.mdb_calls, done = run.job().stats.mdb_done;
        EXPECT_EQ(a2b_bound(run.job().switches, run.job().stats, *b, c.h, 0), c.want) << c.fen;
        EXPECT_EQ(run.job().stats.mdb_calls, calls + 1);
        EXPECT_EQ(run.job().stats.mdb_done, done) << c.fen;
    }
    // An e.p. square: the pawn on d5 may take on e6.
    ASSERT_TRUE(ts::load_fen(*b, "k7/8/8/3Pp3/8/8/8/K7 w - e6"));
    EXPECT_EQ(a2b_bound(run.job().switches, run.job().stats, *b, 1, 0), 1);
}

TEST(A2bBound, ValuesOnPawnEndings) {
    ts::TestRun run;
    const Case cases[] = {
        // No flight and no usable corner block: nothing to add.
        {"7k/5K2/6P1/8/8/8/8/8 w - -", 1, 1},
        // The pawn is stopped by the queen on a3: the corner block of the
        // defending king is never taken away, and the bound stops at 63.
        {"k7/8/8/8/8/q7/P7/7K w - -", 1, 63},
        // The start depth is never lowered.
        {"7k/5K2/6P1/8/8/8/8/8 w - -", 7, 7},
        {"k7/8/8/8/8/8/P7/7K w - -", 1, -1},
    };
    auto b = std::make_unique<Board>();
    for (const Case& c : cases) {
        ASSERT_TRUE(ts::load_fen(*b, c.fen));
        const int n = a2b_bound(run.job().switches, run.job().stats, *b, c.h, 0);
        if (c.want >= 0) {
            EXPECT_EQ(n, c.want) << c.fen;
        } else {
            EXPECT_GT(n, c.h) << c.fen;
        }
        EXPECT_LE(n, 63) << c.fen;
    }
}

// The double step from the base rank is one move: a pawn on a2 is as fast
// as one on a3.
TEST(A2bBound, DoubleStepCountsOne) {
    ts::TestRun run;
    auto b = std::make_unique<Board>();
    ASSERT_TRUE(ts::load_fen(*b, "7k/8/8/8/8/8/P7/7K w - -"));
    const int from_base = a2b_bound(run.job().switches, run.job().stats, *b, 1, 0);
    ASSERT_TRUE(ts::load_fen(*b, "7k/8/8/8/8/P7/8/7K w - -"));
    EXPECT_EQ(a2b_bound(run.job().switches, run.job().stats, *b, 1, 0), from_base);
    ASSERT_TRUE(ts::load_fen(*b, "7k/8/8/8/P7/8/8/7K w - -"));
    EXPECT_EQ(a2b_bound(run.job().switches, run.job().stats, *b, 1, 0), from_base - 1);
}

TEST(PawnCanReach, StepDoubleStepAndCapture) {
    struct {
        const char* fen;
        int colour;
        const char* sq;
        bool want;
    } cases[] = {
        {"k7/8/8/8/8/8/4P3/K7 w - -", C_WHITE, "e3", true},
        {"k7/8/8/8/8/8/4P3/K7 w - -", C_WHITE, "e4", true},
        {"k7/8/8/8/8/4n3/4P3/K7 w - -", C_WHITE, "e4", false},  // blocked
        {"k7/8/8/8/8/4P3/8/K7 w - -", C_WHITE, "e5", false},    // no double step off the base
        {"k7/8/8/8/8/3n4/4P3/K7 w - -", C_WHITE, "d3", true},   // capture
        {"k7/8/8/8/8/3N4/4P3/K7 w - -", C_WHITE, "d3", false},  // own piece
        {"k7/4p3/8/8/8/8/8/K7 b - -", C_BLACK, "e5", true},
        {"k7/4p3/8/8/8/8/8/K7 b - -", C_BLACK, "e3", false},
    };
    auto b = std::make_unique<Board>();
    for (const auto& c : cases) {
        ASSERT_TRUE(ts::load_fen(*b, c.fen));
        EXPECT_EQ(pawn_can_reach(*b, c.colour, ts::sq(c.sq)), c.want) << c.fen << " " << c.sq;
    }
}

TEST(KingDist, Chebyshev) {
    EXPECT_EQ(king_dist(ts::sq("a1"), ts::sq("h8")), 7);
    EXPECT_EQ(king_dist(ts::sq("e4"), ts::sq("f6")), 2);
    EXPECT_EQ(king_dist(ts::sq("c3"), ts::sq("c3")), 0);
}

}  // namespace
