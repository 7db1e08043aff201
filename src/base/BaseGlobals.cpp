// The globals of the shared services. Constant-initialised ones hold their values
// before any code runs and are never torn down; the others are built on first use,
// so that any start-up code may use them and is destroyed before them.

#include "base/BaseGlobals.h"

#include "base/HighResTimer.h"
#include "base/Random.h"
#include "base/SectionProfiler.h"

#include <map>
#include <vector>

constinit std::recursive_mutex gProfileLock;
constinit MersenneTwister gRandomGenerator(4357);
constinit HighResTimer gHighResTimer;

std::map<std::string, ProfileSection>& gProfileSections()
{
    static std::map<std::string, ProfileSection> sections;
    return sections;
}

std::vector<ProfileEvent>& gProfileEvents()
{
    static std::vector<ProfileEvent> events;
    return events;
}

std::string& gAppDataFolder()
{
    static std::string folder;
    return folder;
}

std::string& gLogPath()
{
    static std::string path;
    return path;
}
