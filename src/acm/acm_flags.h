// Whether the current job uses the transposition memory.  The job driver
// sets the word before each job; the analyses and the memory read it.
#pragma once

constexpr int ACM_USE = 1;    // look up, create and store nodes in this job
constexpr int ACM_TRUST = 2;  // analyses may read the stored info

extern int acm_flags;
