// The job driver's own part of a job: analysis mode, job type check and the
// job header.  What the analyses print after the header is tested with them.
#include <gtest/gtest.h>

#include <string>

#include "board/board.h"
#include "../support/capture.h"
#include "frame/driver.h"
#include "frame/options.h"
#include "input/job.h"

namespace {

// White Ke1 Rh1, black Ke8, white to move: a mate in 2.
Board rook_mate() {
    Board b;
    board_clear(b);
    board_add_piece(b, 0, F_KING, FLD_E1);
    board_add_piece(b, 0, F_ROOK, FLD_H1);
    board_add_piece(b, 1, F_KING, FLD_E8);
    b.tomove = 0;
    return b;
}

class JobRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        opt = Options{};
        opt.refu_suppress = true;
        job = Job{};
        job_set_type(JT_MATE);
        b = rook_mate();
        ml_clear(sol);
    }
    std::string run(int depth) {
        ts::StdoutCapture cap;
        job_run(b, depth, nullptr, sol);
        return cap.take();
    }
    Board b;
    Movelist sol;
};

TEST_F(JobRunTest, HeaderShowsRestrictionLevelOnlyBelow63) {
    const std::string pieces =
        "W:  Ke1 Rh1 (2)\nB:  Ke8 (1)\nFEN: 4k3/8/8/8/8/8/8/4K2R w - -\n";
    struct Case {
        int level;
        const char* line;
    } cases[] = {
        {999, "analysing (mate in 2 moves):\n"},
        {0, "analysing (mate in 2 moves) [restriction level 0]:\n"},
        {62, "analysing (mate in 2 moves) [restriction level 62]:\n"},
        {63, "analysing (mate in 2 moves):\n"},
        {127, "analysing (mate in 2 moves):\n"},
    };
    for (const Case& c : cases) {
        opt.restrict_level = c.level;
        std::string head = pieces + c.line;
        EXPECT_EQ(run(2).substr(0, head.size()), head) << c.level;
    }
}

TEST_F(JobRunTest, HeaderNamesJobTypeAndDepth) {
    job_set_type(JT_HELPSTALE);
    std::string out = run(3);
    EXPECT_NE(out.find("\nanalysing (helpstalemate in 3 moves):\n"), std::string::npos) << out;
}

TEST_F(JobRunTest, UndefinedJobTypeIsRefusedAfterSettingTheMode) {
    job.jobtype = 6;
    job.ana_mode = 0;
    EXPECT_EQ(run(2), "Cannot yet do undefined jobs.\n");
    EXPECT_EQ(job.ana_mode, AM_ATTACK);
    opt.defender_first = true;
    job.ana_mode = AM_ATTACK | AM_DEFEND;
    EXPECT_EQ(run(2), "Cannot yet do undefined jobs.\n");
    EXPECT_EQ(job.ana_mode, AM_AFTER);
}

}  // namespace
