// The search context of the job a test (or benchmark) set up with
// job_set_type: one context for the test program, brought up to the
// current job type and the chosen memory flags at every use, so that the
// filters' state carries from one analysis to the next as in a job.
#pragma once
#include "input/job.h"
#include "search/search_context.h"
#include "stats/depth_line.h"

// The memory flags the next analyses run with (ACM_USE, ACM_TRUST).
inline int test_acm_flags = 0;

inline SearchContext& job_ctx() {
    static SearchContext ctx = [] {
        SearchContext c;
        c.sink.depth_line = stats_depth_line;
        return c;
    }();
    ctx.jobtype = job.jobtype;
    ctx.job_flags = job.job_flags;
    ctx.acm_flags = test_acm_flags;
    return ctx;
}
