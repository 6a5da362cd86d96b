// The run clock on scripted time sources, and the time report format.
#include <gtest/gtest.h>

#include <string>

#include "../support/capture.h"
#include "ground/clock.h"

namespace {

// One scripted state serves both sources. A source whose ok flag is false still stores its value
// but reports failure, like a clock that cannot be read.
struct FakeTime {
    bool cal_ok, ms_ok;
    long long secs, ms;
};
FakeTime fake;

bool fake_calendar(long long* s) {
    *s = fake.secs;
    return fake.cal_ok;
}
bool fake_processor(long long* m) {
    *m = fake.ms;
    return fake.ms_ok;
}
constexpr ClockSources fake_sources = {fake_calendar, fake_processor};

// The kind in brackets is not passed in: it comes from the clock's own state, so a report depends
// on the readings taken before it.
std::string report(const char* label, double secs) {
    ts::StdoutCapture cap;
    time_report(label, secs);
    return cap.take();
}

class RunClock : public ::testing::Test {
  protected:
    void SetUp() override {
        // The two sources start at unrelated values (1000 s and 50 s), so only differences between
        // readings of the same source can give the expected times.
        fake = {true, true, 1000, 50000};
        clock_use_sources(&fake_sources);
    }
    void TearDown() override { clock_use_sources(nullptr); }
};

TEST_F(RunClock, ProcessorClockOnlyGivesVirtWithThreeDecimals) {
    clock_start();
    fake.ms += 400;
    // The job clock starts 0.4 s into the run, so job_time counts 12 ms while clock_now reaches
    // 0.412.
    job_clock_start();
    fake.ms += 12;
    fake.secs += 1;  // ignored while the processor clock works
    double t = job_time();
    EXPECT_NEAR(t, 0.012, 1e-9);
    EXPECT_NEAR(clock_now(), 0.412, 1e-9);
    EXPECT_EQ(report("Time", t), "Time (virt) = 0.012 sec\n");
}

TEST_F(RunClock, BackwardsProcessorClockFallsBackToCalendar) {
    clock_start();
    fake.ms += 250;
    EXPECT_NEAR(clock_now(), 0.25, 1e-9);
    fake.ms -= 1000;
    // The negative processor step is dropped and the calendar step counts instead: 0.25 + 3 =
    // 3.25. Once calendar time is included, the report shows whole seconds.
    fake.secs += 3;
    EXPECT_NEAR(clock_now(), 3.25, 1e-9);
    EXPECT_STREQ(clock_kind_name(), "mixed");
    // Both readings were kept: the processor clock counts on from its new value.
    fake.ms += 100;
    EXPECT_NEAR(clock_now(), 3.35, 1e-9);
    EXPECT_EQ(report("Time", clock_now()), "Time (mixed) = 3 sec\n");
}

TEST_F(RunClock, CalendarOnlyGivesRealWithoutDecimals) {
    fake.ms_ok = false;
    clock_start();
    fake.secs += 4000;
    double t = clock_now();
    EXPECT_NEAR(t, 4000, 1e-9);
    EXPECT_EQ(report("Time", t), "Time (real) = 4000 sec (ca. 66.7 min) (ca. 1.1 hrs)\n");
}

TEST_F(RunClock, ProcessorClockAppearingLaterIsMeasuredFromItsFirstReading) {
    fake.ms_ok = false;
    clock_start();
    fake.ms_ok = true;
    // This first reading only sets the base. The calendar supplies 1 s for that step, and the next
    // 300 ms make 1.3.
    fake.ms = 900000;  // no earlier reading to compare with
    fake.secs += 1;
    EXPECT_NEAR(clock_now(), 1, 1e-9);
    fake.ms += 300;
    EXPECT_NEAR(clock_now(), 1.3, 1e-9);
    EXPECT_EQ(clock_kinds(), CLOCK_REAL | CLOCK_VIRT);
}

TEST_F(RunClock, NoSourceKeepsTheAccumulatedTime) {
    fake.ms_ok = false;
    clock_start();
    fake.secs += 2;
    job_clock_start();
    fake.cal_ok = false;
    // With both sources failing, these 5 s are lost: the total stays at 2 and the job, started at
    // 2, stays at 0.
    fake.secs += 5;
    EXPECT_NEAR(clock_now(), 2, 1e-9);
    EXPECT_NEAR(job_time(), 0, 1e-9);
    EXPECT_STREQ(clock_kind_name(), "real");
}

TEST_F(RunClock, FirstReadingStartsTheClock) {
    // Not started: the first clock_now takes its readings as the base.
    fake.ms = 777000;
    EXPECT_NEAR(clock_now(), 0, 1e-9);
    fake.ms += 5;
    EXPECT_NEAR(clock_now(), 0.005, 1e-9);
}

TEST_F(RunClock, ReportFormats) {
    clock_start();
    EXPECT_EQ(report("Time", 0), "Time (none) = 0 sec\n");
    // Without a label the kind is left out too, and 1.6 rounds to 2.
    EXPECT_EQ(report(nullptr, 1.6), " 2 sec\n");
    fake.ms_ok = false;
    fake.secs += 1;
    clock_now();  // kinds: real
    // Minutes appear from 60 s and hours from 3600 s. 3599 s already prints as 60.0 min, since
    // 59.98 rounds up, but gets no hours.
    struct Case {
        double secs;
        const char* text;
    } cases[] = {
        {59.4, "Total Time (real) = 59 sec\n"},
        {60, "Total Time (real) = 60 sec (ca. 1.0 min)\n"},
        {3599, "Total Time (real) = 3599 sec (ca. 60.0 min)\n"},
        {3600, "Total Time (real) = 3600 sec (ca. 60.0 min) (ca. 1.0 hrs)\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(report("Total Time", c.secs), c.text) << c.secs;
}

}  // namespace
