#pragma once
// base/: the services every layer uses, on nothing but the platform layer and the standard library.
// A millisecond stopwatch on the high-resolution counter (the FPS overlay reads the
// one instance, gHighResTimer, on the main thread; it takes no lock).

#include <cstdint>

class HighResTimer {
public:
    void Start();
    void Stop();
    // While running, reads the counter first; a stopped timer keeps its last value.
    double GetElapsedMs();
    void UpdateElapsed();

    int64_t mStartCount = 0;
    double mElapsedMs = 0.0;
    bool mRunning = false;
};

extern HighResTimer gHighResTimer;
