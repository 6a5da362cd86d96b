// Principal variations: the line of play, its end for direct and self
// jobs, a defender-first line and the cut at the buffer's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../support/search_setup.h"
#include "movegen/move_gen.h"
#include "output/pv.h"
#include "report_fixture.h"

namespace {

struct PvCase {
    const char* fen;
    int type;
    int depth;
    bool defender_first;
    const char* key;
    const char* want;
};

std::string pv_of(const PvCase& c, size_t size) {
    ts::TestRun run;
    Board b;
    EXPECT_TRUE(reptest::load(b, c.fen, c.type));
    const Move k = reptest::legal_move(b, c.key);
    const int made = moves_made(b);
    char buf[256];
    std::memset(buf, 'x', sizeof buf);
    pv_build(run.job(), b, c.depth, c.defender_first, &k, buf, size);
    EXPECT_EQ(moves_made(b), made);
    EXPECT_LT(std::strlen(buf), size);
    return buf;
}

const PvCase cases[] = {
    // Direct mate: the line ends with the attacker's mate.
    {"r3k3/8/B2R2Np/1R5B/5P2/1KP5/2B5/6b1 w q -", JT_MATE, 2, false, "b5b7", " Rb7 Bh2 Bb5#"},
    {"4Rn1N/2R5/6K1/4N3/8/1k3p1N/3B1B2/8 w - -", JT_MATE, 3, false, "e8f8",
     " Rxf8 Ka3 Rb8 Ka4 Ra7#"},
    // Self jobs end with the defender's forced mate.
    {"8/8/8/8/8/kp6/p4R2/K7 w - -", JT_SELFMATE, 1, false, "f2f4", " Rf4 b2#"},
    {"8/8/8/8/1R6/kp5R/p6p/K7 w - -", JT_SELFMATE, 2, false, "b4c4", " Rc4 h1=Q+ Rxh1 b2#"},
    // The first move is the defender's, lost in one.
    {"k7/8/1KQ5/8/8/8/8/8 b - -", JT_MATE, 1, true, "a8b8", " Kb8 Qe8#"},
};

TEST(PvBuild, Lines) {
    reptest::OptionGuard guard;
    for (const PvCase& c : cases) {
        SCOPED_TRACE(c.fen);
        EXPECT_EQ(pv_of(c, 200), c.want);
    }
}

TEST(PvBuild, ALineThatDoesNotFitIsCutBeforeTheFirstMoveThatDoesNot) {
    reptest::OptionGuard guard;
    const PvCase& c = cases[3];
    const std::string full = c.want;
    for (size_t size = 1; size <= full.size() + 2; ++size) {
        // Whole moves only, with room for the terminating zero.
        std::string want;
        size_t p = 0;
        while (p < full.size()) {
            size_t e = full.find(' ', p + 1);
            if (e == std::string::npos) e = full.size();
            if (e + 1 > size) break;
            want = full.substr(0, e);
            p = e;
        }
        EXPECT_EQ(pv_of(c, size), want) << "size " << size;
    }
}

TEST(PvBuild, NoKeyLeavesTheBufferEmpty) {
    ts::TestRun run;
    reptest::OptionGuard guard;
    Board b;
    ASSERT_TRUE(reptest::load(b, cases[0].fen));
    char buf[16] = "old";
    pv_build(run.job(), b, 2, false, nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
    const Move k = reptest::legal_move(b, "b5b7");
    const std::string out =
        reptest::capture_stdout([&] { pv_build(run.job(), b, 2, false, &k, buf, sizeof buf); });
    EXPECT_EQ(out, "");
    EXPECT_STREQ(buf, " Rb7 Bh2 Bb5#");
}

// A lost side's first moves as the defender analysis lists them: the line
// starts with the first defence that holds out for the whole depth, at any
// place of the list (Ka8 is mated in 1, Kc8 in 2).
TEST(PvBuild, DefenderFirstListTakesAMoveThatNeedsTheWholeDepth) {
    ts::TestRun run;
    reptest::OptionGuard guard;
    Board b;
    ASSERT_TRUE(reptest::load(b, "1k6/8/1K6/8/8/8/8/7R b - -"));
    for (const bool short_first : {true, false}) {
        SCOPED_TRACE(short_first ? "Ka8 first" : "Kc8 first");
        Movelist l;
        ml_clear(l);
        *l.ml_end++ = reptest::legal_move(b, short_first ? "b8a8" : "b8c8");
        *l.ml_end++ = reptest::legal_move(b, short_first ? "b8c8" : "b8a8");
        ml_relink(l);
        char buf[64];
        pv_build(run.job(), b, 2, true, l.ml_first, buf, sizeof buf);
        EXPECT_STREQ(buf, " Kc8 Rd1 Kb8 Rd8#");
        pv_build(run.job(), b, 1, true, l.ml_first, buf, sizeof buf);
        EXPECT_STREQ(buf, " Ka8 Rh8#");
    }
}

}  // namespace
