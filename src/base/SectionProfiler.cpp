/*
 * Times named sections by queueing enter and leave events and working out the totals later, which
 * keeps the cost inside a timed section small. BeginProfiling empties the queue and the section
 * map, FlushEvents replays the queue into the map, and EndProfiling flushes once more and turns
 * ticks into milliseconds for GetReport. The run's state is shared and guarded by gProfileLock,
 * which must be recursive because EndProfiling calls FlushEvents while holding it. The conversion
 * overwrites mLongest in place, so each BeginProfiling is to be paired with one EndProfiling.
 */
#include "base/SectionProfiler.h"

#include "platform/Clock.h"
#include "base/StringUtils.h"

#include <atomic>

bool gProfiling = false;
uint64_t gProfileStartTick = 0;
uint64_t gProfileOverheadTicks = 0;
double gProfileTotalMs = 0.0;

namespace {

// Zero means not measured yet. It is atomic because it is read and written without gProfileLock.
std::atomic<int64_t> gCpuTicksPerSecond{0};

void ApplyEvent(const ProfileEvent& event)
{
    if (event.mIsEnter) {
        ProfileSection& section = gProfileSections()[event.mName];
        section.mName = event.mName;
        ++section.mCalls;
        // Only the outermost enter sets the start. Enters at 100 and 120 with leaves at 150 and
        // 200 give two calls but a single span of 100 ticks.
        if (++section.mDepth == 1)
            section.mEnterTick = event.mTick;
        return;
    }
    const auto found = gProfileSections().find(event.mName);
    // A section entered before the run began has no entry here, so its leave is dropped.
    if (found == gProfileSections().end())
        return;
    ProfileSection& section = found->second;
    if (--section.mDepth == 0) {
        const uint64_t ticks = event.mTick - section.mEnterTick;
        section.mTotalTicks += ticks;
        if (double(ticks) > section.mLongest)
            section.mLongest = double(ticks);
    }
}

} // namespace

int64_t MeasureCpuTicksPerSecond()
{
    // The thread is not raised in priority here: that needs privileges on Linux, and
    // 10 ms of spinning is measured well enough at normal priority.
    const uint64_t frequency = GetPerformanceFrequency();
    if (frequency == 0)
        return 0;
    // A hundredth of the frequency is 10 ms, so the tick difference times 100 is the rate per
    // second.
    const uint64_t target = GetPerformanceCounter() + frequency / 100;
    const uint64_t startTicks = GetCpuTicks();
    while (GetPerformanceCounter() < target) {
    }
    const uint64_t endTicks = GetCpuTicks();
    return int64_t((endTicks - startTicks) * 100);
}

int64_t GetCpuTicksPerSecond()
{
    const int64_t cached = gCpuTicksPerSecond.load();
    if (cached > 0)
        return cached;
    int64_t measured = MeasureCpuTicksPerSecond();
    // The rate is used as a divisor, so it must not be zero.
    if (measured < 1)
        measured = 1;
    gCpuTicksPerSecond.store(measured);
    return measured;
}

void SetCpuTicksPerSecond(int64_t ticksPerSecond)
{
    gCpuTicksPerSecond.store(ticksPerSecond);
}

bool SectionProfiler::IsProfiling()
{
    std::lock_guard<std::recursive_mutex> lock(gProfileLock);
    return gProfiling;
}

void SectionProfiler::BeginProfiling()
{
    std::lock_guard<std::recursive_mutex> lock(gProfileLock);
    gProfileSections().clear();
    gProfileEvents().clear();
    gProfileOverheadTicks = 0;
    gProfiling = true;
    // Read last, so that clearing the old data does not count towards the run.
    gProfileStartTick = GetCpuTicks();
}

void SectionProfiler::FlushEvents()
{
    std::lock_guard<std::recursive_mutex> lock(gProfileLock);
    const uint64_t start = GetCpuTicks();
    for (const ProfileEvent& event : gProfileEvents())
        ApplyEvent(event);
    gProfileEvents().clear();
    gProfileOverheadTicks += GetCpuTicks() - start;
}

void SectionProfiler::EndProfiling()
{
    std::lock_guard<std::recursive_mutex> lock(gProfileLock);
    const uint64_t end = GetCpuTicks();
    FlushEvents();
    gProfiling = false;
    const double rate = double(GetCpuTicksPerSecond());
    double runTicks = double(end - gProfileStartTick) - double(gProfileOverheadTicks);
    if (runTicks < 0.0)
        runTicks = 0.0;
    gProfileTotalMs = runTicks * 1000.0 / rate;
    for (auto& [name, section] : gProfileSections()) {
        section.mTotalMs = double(section.mTotalTicks) * 1000.0 / rate;
        section.mLongest = section.mLongest * 1000.0 / rate;
    }
}

std::string SectionProfiler::GetReport()
{
    std::lock_guard<std::recursive_mutex> lock(gProfileLock);
    std::string report = FormatNarrowString("Total Time: %.2f\n", gProfileTotalMs);
    for (const auto& [name, section] : gProfileSections()) {
        // A run too short to measure has a zero total: its shares are reported as 0.
        const double share = gProfileTotalMs > 0.0 ? section.mTotalMs / gProfileTotalMs * 100.0 : 0.0;
        const double average = section.mCalls > 0 ? section.mTotalMs / section.mCalls : 0.0;
        // "%%%.2f" prints a percent sign before the number, as in "%25.00 time".
        report += FormatNarrowString("%s (%d calls, %%%.2f time): %.2f (%.2f avg, %.2f longest)\n", name.c_str(),
                                     section.mCalls, share, section.mTotalMs, average, section.mLongest);
    }
    return report;
}

void SectionProfiler::AddEvent(const std::string& name, uint64_t tick, bool isEnter)
{
    std::lock_guard<std::recursive_mutex> lock(gProfileLock);
    ProfileEvent event;
    event.mName = name;
    event.mTick = tick;
    event.mIsEnter = isEnter;
    gProfileEvents().push_back(std::move(event));
}

void SectionProfiler::EnterSection(const std::string& name)
{
    // The tick is read before AddEvent takes the lock, so waiting for the lock does not delay the
    // recorded time.
    if (IsProfiling())
        AddEvent(name, GetCpuTicks(), true);
}

void SectionProfiler::LeaveSection(const std::string& name)
{
    if (IsProfiling())
        AddEvent(name, GetCpuTicks(), false);
}
