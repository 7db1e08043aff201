#pragma once
// A benchmark run of the whole application keeps its settings, data and lock away
// from the user's own: a fresh folder for the XDG folders, removed by the caller.

#include <stdlib.h>

#include <filesystem>
#include <string>

inline std::string PrivateHome()
{
    char pattern[] = "/tmp/tolvane-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    const std::string home = made ? made : "/tmp";
    for (const char* folder : {"config", "data", "runtime"})
        std::filesystem::create_directories(home + "/" + folder);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/runtime").c_str(), 1);
    return home;
}
