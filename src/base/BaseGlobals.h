#pragma once
// The process-wide texts of the services every layer uses (the others are declared
// with their classes: gRandomGenerator, gHighResTimer, the profiler tables). Each is
// built on first use; shell/FrameworkGlobals.cpp builds them all at start-up in
// their place among the framework's globals.

#include <string>

// Guarded by their owners' locks (StringUtils.cpp, Log.cpp).
std::string& gAppDataFolder();
std::string& gLogPath();
