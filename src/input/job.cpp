/*
 * Holds the one global job and maps its type code to flags and a name.
 */
#include "input/job.h"

Job job;

// The table follows the order of the JT_ codes: code 3 gives 4 + 16 + 32 = 52.
int job_flags_of(int jobtype) {
    static constexpr int flags[6] = {JF_DIRECT + JF_MATE,
                                     JF_DIRECT + JF_STALE,
                                     JF_SELF + JF_MATE + JF_FIRST_TARGET,
                                     JF_SELF + JF_STALE + JF_FIRST_TARGET,
                                     JF_HELP + JF_MATE + JF_FIRST_TARGET,
                                     JF_HELP + JF_STALE + JF_FIRST_TARGET};
    return jobtype >= 0 && jobtype < 6 ? flags[jobtype] : 0;
}

const char* job_type_name(int jobtype) {
    static constexpr const char* names[6] = {"mate",          "stalemate", "selfmate",
                                             "selfstalemate", "helpmate",  "helpstalemate"};
    return jobtype >= 0 && jobtype < 6 ? names[jobtype] : "undefined";
}

// Setting jobtype alone would leave the flags of the old type; an unknown code stores flags 0.
void job_set_type(int jobtype) {
    job.jobtype = jobtype;
    job.job_flags = job_flags_of(jobtype);
}
