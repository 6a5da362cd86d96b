// The run clock: seconds spent by the run and by the current job, from the
// processor clock in milliseconds, or the calendar time where that clock is
// missing or ran backwards.
#pragma once

// The two time sources; each returns false when it has no reading.
struct ClockSources {
    bool (*calendar_secs)(long long* secs);
    bool (*processor_ms)(long long* ms);
};

// Bits of the kinds used so far.
constexpr int CLOCK_REAL = 1;  // an interval was taken from the calendar time
constexpr int CLOCK_VIRT = 2;  // an interval was taken from the processor clock

// Replaces the sources (null: the standard ones) and marks the clock as not
// started.  For tests.
void clock_use_sources(const ClockSources* sources);

void clock_start();
// Accumulated seconds of the run; starts the clock first if needed.
double clock_now();
void job_clock_start();
// Seconds since job_clock_start.
double job_time();

// Kinds used so far (CLOCK_* bits) and their name: "none", "real", "virt", "mixed".
int clock_kinds();
const char* clock_kind_name();

// "<label> (<kind>) = <secs> sec", approximate minutes and hours from 60
// and 3600 seconds on; three decimals only when every interval came from
// the processor clock.  A null label prints only the figures.
void time_report(const char* label, double secs);
