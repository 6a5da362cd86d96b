// The current job: type, flags, depth and analysis mode.
#pragma once

constexpr int JT_MATE = 0, JT_STALE = 1, JT_SELFMATE = 2, JT_SELFSTALE = 3, JT_HELPMATE = 4,
              JT_HELPSTALE = 5;

constexpr int JF_DIRECT = 1, JF_HELP = 2, JF_SELF = 4, JF_MATE = 8, JF_STALE = 16,
              JF_FIRST_TARGET = 32;

constexpr int AM_ATTACK = 1, AM_STOP = 2, AM_SHORTEN = 4, AM_DEFEND = 8, AM_AFTER = 16;

struct Job {
    int jobtype = 0;
    int job_flags = 9;
    int depth = 0;
    int ana_mode = AM_ATTACK;  // persists across jobs
};

extern Job job;

// Flags and name of a job type code; code outside 0..5 gives 0 / "undefined".
int job_flags_of(int jobtype);
const char* job_type_name(int jobtype);
// Sets jobtype and job_flags together.
void job_set_type(int jobtype);
