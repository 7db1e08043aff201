#pragma once
// base/: the services every layer uses, on nothing but the platform layer and the standard library.
// A profiler of named sections (the F2 debug key starts and stops it and shows its
// report). Enter and leave events are queued with a tick count and applied in order;
// nested enters of one section count as calls, only the outermost pair adds time.
// Ticks come from the fast counter of platform/Clock.h, converted to milliseconds
// with a rate measured once against the high-resolution counter.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct ProfileSection {
    std::string mName;
    uint64_t mEnterTick = 0;
    uint64_t mTotalTicks = 0;
    double mTotalMs = 0.0;
    // Ticks while profiling, milliseconds after EndProfiling.
    double mLongest = 0.0;
    int mDepth = 0;
    int mCalls = 0;
};

struct ProfileEvent {
    std::string mName;
    uint64_t mTick = 0;
    bool mIsEnter = false;
};

class SectionProfiler {
public:
    static bool IsProfiling();
    // Starts a run, throwing the previous run's sections away.
    static void BeginProfiling();
    // Ends the run and converts its totals to milliseconds.
    static void EndProfiling();
    static void FlushEvents();
    // "Total Time: %.2f\n", then one line per section in name order.
    static std::string GetReport();

    // Queues an event (applied at the next flush or at the end of the run).
    static void AddEvent(const std::string& name, uint64_t tick, bool isEnter);
    // Queue an event at the current tick while profiling.
    static void EnterSection(const std::string& name);
    static void LeaveSection(const std::string& name);
};

// Ticks of the fast counter per second, measured over 10 ms of the high-resolution
// counter; 0 when there is no such counter.
int64_t MeasureCpuTicksPerSecond();
// The cached rate, measured on first use; 1 when the measurement gives less than 1.
int64_t GetCpuTicksPerSecond();
// Replaces the cached rate; 0 makes the next use measure again.
void SetCpuTicksPerSecond(int64_t ticksPerSecond);

extern bool gProfiling;
// Defined with the other framework globals (shell/FrameworkGlobals.cpp).
std::map<std::string, ProfileSection>& gProfileSections();
std::vector<ProfileEvent>& gProfileEvents();
extern uint64_t gProfileStartTick;
extern uint64_t gProfileOverheadTicks;
extern double gProfileTotalMs;
extern std::recursive_mutex gProfileLock;
