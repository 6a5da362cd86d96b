/*
 * Keeps a running total of seconds: each clock_now() adds the interval since the stored reading,
 * then stores the new one. The processor clock is preferred, and the calendar fills in when no
 * usable processor interval exists. All state sits in rc, without a lock. Job time is the
 * difference of two totals, so job_clock_start() has to come before job_time().
 */
#include "ground/clock.h"

#include <cstdio>
#include <ctime>

namespace {

bool std_calendar(long long* secs) {
    std::time_t t = std::time(nullptr);
    if (t == std::time_t(-1)) return false;
    *secs = static_cast<long long>(t);
    return true;
}

bool std_processor(long long* ms) {
    std::clock_t c = std::clock();
    if (c == std::clock_t(-1)) return false;
    *ms = static_cast<long long>(c) * 1000 / CLOCKS_PER_SEC;
    return true;
}

constexpr ClockSources std_sources = {std_calendar, std_processor};

constexpr int HAVE_CAL = 1, HAVE_MS = 2;

struct RunClock {
    const ClockSources* src = &std_sources;
    bool started = false;
    long long last_secs = 0;
    long long last_ms = 0;
    int have = 0;    // HAVE_* bits of the last reading
    double acc = 0;  // accumulated seconds
    int kinds = 0;   // CLOCK_* bits
    double job_start = 0;
};

RunClock rc;

int read_sources(long long* secs, long long* ms) {
    int have = 0;
    if (rc.src->calendar_secs(secs)) have |= HAVE_CAL;
    if (rc.src->processor_ms(ms)) have |= HAVE_MS;
    return have;
}

void store(long long secs, long long ms, int have) {
    rc.last_secs = secs;
    rc.last_ms = ms;
    rc.have = have;
}

}  // namespace

void clock_use_sources(const ClockSources* sources) {
    rc.src = sources ? sources : &std_sources;
    // The stored reading belongs to the previous sources, so the next clock_now() has to restart,
    // which also zeroes the total.
    rc.started = false;
}

void clock_start() {
    long long secs = 0, ms = 0;
    int have = read_sources(&secs, &ms);
    store(secs, ms, have);
    rc.acc = 0;
    rc.kinds = 0;
    rc.job_start = 0;
    rc.started = true;
}

double clock_now() {
    if (!rc.started) clock_start();
    long long secs = 0, ms = 0;
    int have = read_sources(&secs, &ms);
    // A difference is taken only against a reading of the same source.
    if ((have & HAVE_MS) && (rc.have & HAVE_MS) && ms >= rc.last_ms) {
        // Readings of 1500 and then 3750 ms add 2.25 seconds.
        rc.acc += double(ms - rc.last_ms) / 1000.0;
        rc.kinds |= CLOCK_VIRT;
    } else if ((have & HAVE_CAL) && (rc.have & HAVE_CAL)) {
        rc.acc += double(secs - rc.last_secs);
        rc.kinds |= CLOCK_REAL;
    } else if (have == 0) {
        // The old reading stays in place, so the next successful one still spans this gap.
        return rc.acc;
    }
    // An interval no source could measure is dropped; the next one is
    // measured from this reading.
    store(secs, ms, have);
    return rc.acc;
}

void job_clock_start() { rc.job_start = clock_now(); }

double job_time() { return clock_now() - rc.job_start; }

int clock_kinds() { return rc.kinds; }

const char* clock_kind_name() {
    static constexpr const char* names[4] = {"none", "real", "virt", "mixed"};
    // The bits index the table: real and virt together give 3, "mixed".
    return names[rc.kinds & 3];
}

void time_report(const char* label, double x) {
    if (label) std::printf("%s (%s) =", label, clock_kind_name());
    std::printf(" %.*f sec", rc.kinds == CLOCK_VIRT ? 3 : 0, x);
    // For 5400 seconds both are added: 90.0 min and 1.5 hrs.
    if (x >= 60) {
        std::printf(" (ca. %.1f min)", x / 60);
        if (x >= 3600) std::printf(" (ca. %.1f hrs)", x / 3600);
    }
    std::printf("\n");
}
