// What a run owns for its jobs, built by a test (or benchmark) for itself:
// the memory (no table until one is made) and one search context pointing
// at it, which job() brings up to the job set up last with job_set_type,
// so that the filters' state carries from one analysis to the next as in
// a job.
#pragma once
#include <cstdint>

#include "acm/acm.h"
#include "acm/acm_flags.h"
#include "acm/acm_table.h"
#include "input/job.h"
#include "search/search_context.h"
#include "stats/depth_line.h"

namespace ts {

struct TestRun {
    AcmMemory memory;
    SearchContext ctx;

    explicit TestRun(int acm_flags = 0) {
        ctx.sink.depth_line = stats_depth_line;
        ctx.memory = &memory;
        ctx.acm_flags = acm_flags;
    }
    TestRun(const TestRun&) = delete;
    TestRun& operator=(const TestRun&) = delete;

    // The context for the current job type, as a job starts it.
    SearchContext& job() {
        ctx.jobtype = ::job.jobtype;
        ctx.job_flags = ::job.job_flags;
        ctx.help_bound = HelpBoundGauge{};
        ctx.help_targets.new_job(ctx.cost_done);
        return ctx;
    }
    // The analyses from now on use a fresh table of n nodes with the
    // memory flags given; n = 0 and flags 0: no memory.
    void use_memory(uint32_t n, int acm_flags = ACM_USE | ACM_TRUST) {
        acm_table_make(memory, n);
        ctx.acm_flags = n ? acm_flags : 0;
    }
};

}  // namespace ts

// The run the older search tests share: its memory flags are those of
// test_acm_flags at each use of job_ctx().  New tests build a TestRun.
inline int test_acm_flags = 0;

inline ts::TestRun& shared_test_run() {
    static ts::TestRun run;
    return run;
}
inline SearchContext& job_ctx() {
    SearchContext& ctx = shared_test_run().job();
    ctx.acm_flags = test_acm_flags;
    return ctx;
}
inline AcmMemory& test_memory() { return shared_test_run().memory; }
