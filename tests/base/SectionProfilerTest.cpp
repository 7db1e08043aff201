/*
 * Drives the profiler from a manual clock so that reported times are exact. Events come in either
 * with explicit ticks through AddEvent or with the clock's ticks through EnterSection and
 * LeaveSection. They wait in a queue until FlushEvents or EndProfiling folds them into the
 * per-name sections that GetReport prints. Queue, sections and tick rate are global, so tests
 * start with BeginProfiling and the fixture resets the clock and rate.
 */
#include "base/SectionProfiler.h"

#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A manual clock at 1,000 ticks per microsecond: 1,000,000 ticks are one millisecond.
class SectionProfilerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mClock.SetCpuTicksPerMicrosecond(1000);
        SetClock(&mClock);
        // Must agree with the clock: 1,000 ticks per microsecond is 1,000,000,000 per second.
        // Setting it also avoids measuring the rate.
        SetCpuTicksPerSecond(1000000000);
    }
    void TearDown() override
    {
        // The clock is a member of the fixture, so the global pointer has to be dropped before the
        // fixture is destroyed.
        SetClock(nullptr);
        // Zero clears the stored rate, and the next query measures it again.
        SetCpuTicksPerSecond(0);
    }
    ManualClock mClock;
};

} // namespace

TEST_F(SectionProfilerTest, EmptyRunReportsOnlyTheTotal)
{
    SectionProfiler::BeginProfiling();
    EXPECT_TRUE(SectionProfiler::IsProfiling());
    // 12340 microseconds are 12.34 ms, the unit of the report.
    mClock.AdvanceMicroseconds(12340);
    SectionProfiler::EndProfiling();
    EXPECT_FALSE(SectionProfiler::IsProfiling());
    EXPECT_EQ(SectionProfiler::GetReport(), "Total Time: 12.34\n");
}

// The time runs from the first enter at 100 to the last leave at 400, giving 300. The inner pair
// from 150 to 160 raises the call count but adds no ticks of its own.
TEST_F(SectionProfilerTest, NestedEntersCountCallsButOnlyTheOuterPairAddsTime)
{
    SectionProfiler::BeginProfiling();
    SectionProfiler::AddEvent("A", 100, true);
    SectionProfiler::AddEvent("A", 150, true);
    SectionProfiler::AddEvent("A", 160, false);
    SectionProfiler::AddEvent("A", 400, false);
    SectionProfiler::FlushEvents();
    // A flush consumes the queue, so a later one cannot count the same events twice.
    EXPECT_TRUE(gProfileEvents().empty());
    const ProfileSection& a = gProfileSections().at("A");
    EXPECT_EQ(a.mCalls, 2);
    EXPECT_EQ(a.mTotalTicks, 300u);
    EXPECT_EQ(a.mLongest, 300.0);
    EXPECT_EQ(a.mDepth, 0);
}

TEST_F(SectionProfilerTest, UnmatchedEvents)
{
    SectionProfiler::BeginProfiling();
    SectionProfiler::AddEvent("ghost", 10, false); // no record: nothing happens
    SectionProfiler::AddEvent("open", 10, true);   // a call without time
    SectionProfiler::FlushEvents();
    EXPECT_EQ(gProfileSections().count("ghost"), 0u);
    EXPECT_EQ(gProfileSections().at("open").mCalls, 1);
    EXPECT_EQ(gProfileSections().at("open").mTotalTicks, 0u);
}

TEST_F(SectionProfilerTest, ReportInNameOrderWithShares)
{
    SectionProfiler::BeginProfiling();
    // Event ticks are placed relative to the run's start, while the run's length comes from the
    // clock advance below. Draw then has 4 of 10 ms, which is 40%, and an average of 4 / 2 = 2 ms.
    const uint64_t start = gProfileStartTick;
    // 10 ms run; "draw" 4 ms in two calls (3 + 1), "update" 1 ms.
    SectionProfiler::AddEvent("update", start, true);
    SectionProfiler::AddEvent("update", start + 1000000, false);
    SectionProfiler::AddEvent("draw", start + 1000000, true);
    SectionProfiler::AddEvent("draw", start + 4000000, false);
    SectionProfiler::AddEvent("draw", start + 5000000, true);
    SectionProfiler::AddEvent("draw", start + 6000000, false);
    mClock.AdvanceMilliseconds(10);
    SectionProfiler::EndProfiling();
    EXPECT_EQ(SectionProfiler::GetReport(),
              "Total Time: 10.00\n"
              "draw (2 calls, %40.00 time): 4.00 (2.00 avg, 3.00 longest)\n"
              "update (1 calls, %10.00 time): 1.00 (1.00 avg, 1.00 longest)\n");
}

TEST_F(SectionProfilerTest, ZeroTotalDoesNotDivideByZero)
{
    // The clock stands still here, so both the run and the section last 0 ticks and the share must
    // print as 0.00.
    SectionProfiler::BeginProfiling();
    SectionProfiler::AddEvent("instant", gProfileStartTick, true);
    SectionProfiler::AddEvent("instant", gProfileStartTick, false);
    SectionProfiler::EndProfiling();
    EXPECT_EQ(SectionProfiler::GetReport(),
              "Total Time: 0.00\ninstant (1 calls, %0.00 time): 0.00 (0.00 avg, 0.00 longest)\n");
}

TEST_F(SectionProfilerTest, LongNamesAreReportedInFull)
{
    const std::string name(400, 'n');
    SectionProfiler::BeginProfiling();
    // Enter and leave read the manual clock here, so the 2 ms advance between them is the whole
    // run and the share is 100%.
    SectionProfiler::EnterSection(name);
    mClock.AdvanceMilliseconds(2);
    SectionProfiler::LeaveSection(name);
    SectionProfiler::EndProfiling();
    const std::string report = SectionProfiler::GetReport();
    EXPECT_NE(report.find(name + " (1 calls, %100.00 time): 2.00 (2.00 avg, 2.00 longest)\n"), std::string::npos)
        << report;
}

TEST_F(SectionProfilerTest, BeginThrowsThePreviousRunAway)
{
    SectionProfiler::BeginProfiling();
    SectionProfiler::AddEvent("old", 1, true);
    // Ending the run folds "old" into the sections, so there is something for the next
    // BeginProfiling to clear.
    SectionProfiler::EndProfiling();
    SectionProfiler::BeginProfiling();
    EXPECT_TRUE(gProfileSections().empty());
    SectionProfiler::EndProfiling();
}

TEST_F(SectionProfilerTest, TickRateMeasuredAgainstTheCounter)
{
    // Drops the rate set by SetUp, otherwise the query would return it without measuring.
    SetCpuTicksPerSecond(0);
    mClock.SetCounterStepMicroseconds(7);
    const int64_t rate = GetCpuTicksPerSecond();
    // The spin ends within one counter step past 10 ms.
    EXPECT_GE(rate, 1000000000);
    // One counter step is 7 * 1000 ticks. Scaled from the 10 ms measurement to a second, that is
    // times 100, or 700,000 ticks of allowed excess.
    EXPECT_LE(rate, 1000000000 + 7 * 1000 * 100);
    EXPECT_EQ(GetCpuTicksPerSecond(), rate); // cached
}

// The measurement reports failure as 0, and the getter turns that into 1, which keeps the rate
// usable as a divisor.
TEST_F(SectionProfilerTest, MissingCounterGivesRateOne)
{
    SetCpuTicksPerSecond(0);
    mClock.SetCounterMissing(true);
    EXPECT_EQ(MeasureCpuTicksPerSecond(), 0);
    EXPECT_EQ(GetCpuTicksPerSecond(), 1);
}
