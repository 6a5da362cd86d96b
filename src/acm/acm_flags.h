// Whether a job uses the transposition memory: the bits of the search
// context's acm_flags, which the job driver decides before each job.
#pragma once

constexpr int ACM_USE = 1;    // look up, create and store nodes in this job
constexpr int ACM_TRUST = 2;  // analyses may read the stored info
