// When a job uses the transposition memory.
#include <gtest/gtest.h>

#include "frame/acm_decision.h"
#include "input/job.h"

namespace {

// Checks that acm_decide turns on both memory flags together from a depth set by the job type: in
// these rows help jobs need depth 3, mate and selfmate jobs 4. Without memory, even depth 10 gives
// no flags.
TEST(AcmDecision, DepthThresholdByJobType) {
    struct Case {
        bool memory;
        int jobtype, depth, flags;
    } cases[] = {
        {true, JT_HELPMATE, 2, 0},
        {true, JT_HELPMATE, 3, ACM_USE | ACM_TRUST},
        {true, JT_HELPSTALE, 2, 0},
        {true, JT_HELPSTALE, 3, ACM_USE | ACM_TRUST},
        {true, JT_MATE, 3, 0},
        {true, JT_MATE, 4, ACM_USE | ACM_TRUST},
        {true, JT_SELFMATE, 3, 0},
        {true, JT_SELFSTALE, 4, ACM_USE | ACM_TRUST},
        {true, JT_STALE, 30, ACM_USE | ACM_TRUST},
        {false, JT_MATE, 10, 0},
        {false, JT_HELPMATE, 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(acm_decide(c.memory, c.jobtype, c.depth), c.flags)
            << c.memory << " " << c.jobtype << " " << c.depth;
}

}  // namespace
