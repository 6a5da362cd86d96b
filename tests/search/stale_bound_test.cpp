// The stale bound: what a stalemate asks of the stalemated side's men.
// Stalemates that must stay in reach (a figure held by its own men, one
// pinned by the last move, the only mobile man captured by the last move
// or e.p., a pawn blocked by its king's last step) against the plain help
// search, and the counts the bound must make.
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "../support/help_positions.h"
#include "search/do_help.h"
#include "search/help_bound.h"
#include "search/stale_bound.h"

namespace {

int square_of(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

struct StaleBoard : ::testing::Test {
    std::unique_ptr<Board> b = std::make_unique<Board>();

    bool plain_stalemates(int plies) { return hp::plain_help_solves(*b, plies, JT_HELPSTALE); }
    bool out_of_reach(int plies) const {
        const int mater = plies & 1 ? b->tomove : b->tomove ^ 1;
        return goal_out_of_reach(*b, mater, (plies + 1) / 2, plies / 2, false);
    }
};

struct ReachCase {
    const char* fen;
    int plies;
    const char* why;
};

const ReachCase reach_cases[] = {
    {"7n/5p2/5Pp1/4B1P1/8/1K6/8/1k6 w - -", 1, "the knight held by its own pawns: Bb2"},
    {"2n4k/5P1p/7P/8/8/K7/8/1R6 w - -", 1, "the knight pinned on the rank by the last move: Rb8"},
    {"k7/P7/1K6/8/8/8/7n/7R w - -", 1, "the only mobile man captured by the last move: Rxh2"},
    {"7k/5P1p/7P/3pP3/8/8/8/1K6 w - d6", 1, "the only mobile pawn taken e.p.: exd6"},
    {"7R/8/8/8/8/p1K5/8/1k6 b - -", 2, "the king steps in front of its pawn: Ka2 Rh1"},
    {"8/5P2/8/7k/8/7K/ppp5/NbB5 b - -", 2,
     "the pawn promotes to a rook its own men hold: bxa1=R f8=N"},
};

TEST_F(StaleBoard, LeavesStalematesThatCanBeReached) {
    for (const ReachCase& c : reach_cases) {
        SCOPED_TRACE(std::string(c.fen) + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        ASSERT_TRUE(plain_stalemates(c.plies)) << "not a stalemate in reach";
        EXPECT_FALSE(out_of_reach(c.plies));
    }
}

struct NeedCase {
    const char* fen;   // white gives the last move
    const char* king;  // the square black's king ends on
    int walk, d;       // its walk there, and black's moves
    bool exceeds;
    const char* why;
    int m = 1;  // white's moves
};

const NeedCase need_cases[] = {
    {"4k3/4p3/8/8/8/8/8/K6R w - -", "e8", 0, 0, true,
     "a pawn on its king's file still pushes when pinned"},
    {"4k3/4p3/8/8/8/8/8/K6R w - -", "e8", 0, 1, true, "a step alone does not stop it"},
    {"4k3/4p3/8/8/7R/8/8/K7 w - -", "e8", 0, 1, false, "a double step, then the rook blocks it"},
    {"4k3/8/4p3/8/8/R7/8/K7 w - -", "e8", 0, 2, false, "two steps, then the rook blocks it"},
    {"4k3/8/4p3/8/8/R7/8/K7 w - -", "e8", 0, 1, true, "one step is not enough"},
    {"4k3/8/4p3/8/8/5N2/8/K6R w - -", "e8", 0, 0, false, "a knight of M's may stand in front"},
    {"4k3/8/4p3/8/8/8/8/K3n2R w - -", "e8", 0, 1, true, "its own knight needs two moves to block"},
    {"4k3/8/4p3/8/6n1/8/8/K6R w - -", "e8", 0, 1, false, "its own knight blocks it in one"},
    {"7k/5K2/6P1/8/8/3p4/1p6/8 w - -", "h8", 0, 2, false,
     "b1=N, then the knight blocks the other pawn on d2"},
    {"7k/5K2/6P1/8/8/3p4/1p6/8 w - -", "h8", 0, 1, true, "one move stops one pawn"},
    {"4k3/4p3/8/8/8/8/8/K6R w - -", "c8", 2, 2, true, "the king's walk takes D's moves"},
    {"4k3/3p4/8/8/8/8/8/KB5R w - -", "e8", 0, 0, false, "a bishop may pin it on the diagonal"},
    {"4k3/3p4/8/8/8/8/8/K6R w - -", "e8", 0, 0, true, "no bishop or queen to pin it there"},
    {"3k4/8/p7/8/8/8/8/K6R w - -", "e6", 2, 2, false, "a rook may pin it on the rank"},
    {"3k4/8/p7/8/8/8/8/KB6 w - -", "e6", 2, 2, true, "no rook or queen to pin it there"},
    {"7k/8/8/8/8/3n1n2/8/K7 w - -", "h8", 0, 1, true, "two far knights need two moves"},
    {"7k/8/8/8/8/3n1n2/8/K7 w - -", "h8", 0, 2, false, "two moves: both can move", 2},
    {"7k/8/8/8/8/3n1n2/8/K7 w - -", "h8", 0, 2, true, "M must take both, with one move"},
    {"7k/8/8/8/8/8/8/K5n1 w - -", "h8", 0, 1, true, "M's king cannot reach the knight"},
    {"7k/8/8/8/8/8/8/K5n1 w - -", "h8", 0, 1, false, "M's king reaches it in four", 5},
    {"k7/8/8/8/8/2b5/1p6/1B5K w - -", "a8", 0, 1, false, "the bishop moves into a box: Ba1"},
    {"R7/7k/8/8/8/3n4/8/7K w - -", "h7", 0, 2, false, "the knight goes where a pin holds it"},
    {"R7/7k/8/8/8/3n4/8/7K w - -", "h7", 0, 1, true, "one move takes it to no such line"},
    {"k7/8/8/8/8/2b5/1p6/1B5K w - -", "a8", 0, 0, true, "no move to go there"},
    {"7k/8/8/8/8/p7/8/7K w - -", "h8", 0, 2, true, "it promotes, and its figure is free"},
    {"7k/8/8/8/8/p7/8/K7 w - -", "h8", 0, 2, false, "M's king may stand in front of it"},
    {"7k/8/8/8/p1p5/8/8/1N5K w - -", "h8", 0, 1, true, "one move of M's stops one of them"},
    {"7k/8/8/8/p1p5/8/8/1N5K w - -", "h8", 0, 1, false, "two moves may stop both", 2},
    {"7k/8/8/8/8/3n4/8/K7 w - -", "h8", 0, 0, true, "a knight off its king's lines"},
    {"7k/6n1/8/8/8/8/8/KB6 w - -", "h8", 0, 0, false, "a knight on its king's line may be pinned"},
    {"7k/6n1/8/8/8/8/8/K7 w - -", "h8", 0, 0, true, "no line piece to pin it with"},
    {"7k/P5n1/8/8/8/8/8/K7 w - -", "h8", 0, 0, false, "a pawn that may promote to one"},
    {"7k/8/8/8/8/3n4/8/K7 w - -", "d3", 5, 5, true, "its king ends on its square"},
    {"7k/8/8/8/8/8/1q6/7K w - -", "h8", 0, 0, true, "a queen is never held by a pin"},
    {"7k/8/8/8/8/8/1q6/1R5K w - -", "h8", 0, 0, false, "the rook may take the queen"},
    {"7k/8/8/8/8/1p6/1Pp5/n1B4K w - -", "g8", 1, 1, false, "the knight held by its own men"},
};

TEST_F(StaleBoard, CountsTheMovesItsMenNeed) {
    for (const NeedCase& c : need_cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.king + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        StaleNeeds needs;
        stale_needs_read(needs, *b, C_WHITE, c.m);
        EXPECT_EQ(stale_needs_exceed(needs, square_of(c.king), c.walk, c.m, c.d), c.exceeds);
    }
}

// Without the count of figures that must be captured the bound is weaker,
// never stronger: it rules out no square the full count leaves, and these
// squares, ruled out only by that count, it leaves.
TEST_F(StaleBoard, LeavesTheCapturesOutOnlyWhenAsked) {
    const char* by_captures[] = {"M must take both, with one move",
                                 "M's king cannot reach the knight"};
    int weaker = 0;
    for (const NeedCase& c : need_cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.king + ": " + c.why);
        ASSERT_TRUE(m2t::load(*b, c.fen));
        StaleNeeds needs;
        stale_needs_read(needs, *b, C_WHITE, c.m);
        const int k = square_of(c.king);
        const bool full = stale_needs_exceed(needs, k, c.walk, c.m, c.d);
        const bool without = stale_needs_exceed(needs, k, c.walk, c.m, c.d, false);
        EXPECT_TRUE(full || !without);
        bool listed = false;
        for (const char* why : by_captures) listed |= std::string(why) == c.why;
        if (listed) {
            EXPECT_TRUE(full && !without);
            ++weaker;
        }
    }
    EXPECT_EQ(weaker, int(std::size(by_captures)));
}

// The gauge asks for the captures through its trial, then only where they
// proved often enough: one position in 8 with one move of M's left, one
// in 32 with more.
TEST(StaleBound, GaugeStopsTheCapturesWhereTheyRarelyProve) {
    struct Case {
        int m, d;
        uint32_t asks, proved;
        bool asked;
    };
    const Case cases[] = {
        {1, 1, 100, 0, true},    {1, 1, 4096, 512, true},  {1, 1, 4096, 511, false},
        {2, 2, 4096, 128, true}, {2, 1, 4096, 127, false}, {3, 3, 2047, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " " + std::to_string(c.d) + " " +
                     std::to_string(c.asks) + " " + std::to_string(c.proved));
        StaleGauge gauge;
        for (uint32_t i = 0; i < c.asks; ++i) gauge.asked(c.m, c.d, i < c.proved);
        EXPECT_EQ(gauge.capture_asked(c.m, c.d), c.asked);
        // Each pair of budgets keeps its own counts.
        EXPECT_TRUE(gauge.capture_asked(c.m == 1 ? 2 : 1, c.m == 1 ? 2 : 1));
    }
}

// Through the trial every position is measured; where the count pays, it
// is made for each position and one in 16 is measured; where it does not,
// only one in 64 is counted, and measured, so that it may come back.
TEST(StaleBound, GaugeMeasuresASampleAndRetries) {
    using Ask = StaleGauge::Ask;
    for (const bool pays : {true, false}) {
        SCOPED_TRACE(pays ? "pays" : "does not pay");
        StaleGauge gauge;
        for (uint32_t i = 0; i < StaleGauge::CAPTURE_TRIAL; ++i) {
            ASSERT_EQ(gauge.ask(2, 2), Ask::MEASURE);
            gauge.asked(2, 2, pays);
        }
        int measured = 0, counted = 0;
        for (int i = 0; i < 64 * 4; ++i) {
            const Ask a = gauge.ask(2, 2);
            measured += a == Ask::MEASURE;
            counted += a != Ask::NONE;
        }
        EXPECT_EQ(measured, pays ? 16 : 4);
        EXPECT_EQ(counted, pays ? 64 * 4 : 4);
        // The other pairs of budgets are still in their trials.
        EXPECT_EQ(gauge.ask(1, 1), Ask::MEASURE);
    }
}

struct PusherCase {
    const char* pawn;  // a pawn of D that can push
    const char* king;  // the square D's king ends on
    int colour;        // D's
    bool counted;
    const char* why;
};

const PusherCase pusher_cases[] = {
    {"e7", "e8", C_BLACK, true, "pinned along its file a pawn still pushes"},
    {"d7", "e8", C_BLACK, false, "a pin on a diagonal holds it"},
    {"c5", "f5", C_BLACK, false, "a pin on its king's rank holds it"},
    {"a3", "a2", C_BLACK, false, "its king ends in front of it"},
    {"e3", "e4", C_WHITE, false, "a white pawn, its king in front of it"},
    {"e3", "e2", C_WHITE, true, "a white pawn, its king behind it"},
    {"b4", "g8", C_WHITE, true, "off every line through its king"},
};

TEST(StaleBound, CountsThePushersNoPinCanHold) {
    for (const PusherCase& c : pusher_cases) {
        SCOPED_TRACE(std::string(c.pawn) + " " + c.king + ": " + c.why);
        StaleNeeds needs{};
        needs.sufferer = c.colour;
        needs.pushers = Bits64(1) << square_of(c.pawn);
        needs.pins_straight = needs.pins_diagonal = true;
        EXPECT_EQ(unpinnable_pushers(needs, square_of(c.king)) == needs.pushers, c.counted);
    }
}

}  // namespace
