/*
 * Picks both memory bits or none, by option, job type and depth.
 */
#include "frame/acm_decision.h"

#include "input/job.h"

int acm_decide(bool adaptive_memory, int jobtype, int depth) {
    int min_depth = (job_flags_of(jobtype) & JF_HELP) ? 3 : 4;
    return adaptive_memory && depth >= min_depth ? ACM_USE | ACM_TRUST : 0;
}
