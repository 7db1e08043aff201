#pragma once
// The small data files of the world's table tests (tests/fixtures/world/tables/), read
// by the real loaders with the working folder set to the fixture.

#include <string>

#include "support/TempFolder.h"

namespace worldtest {

inline std::string TablesFolder()
{
    return std::string(TOLVANE_FIXTURES) + "/world/tables";
}

// Runs one loader (constructed in its own scope) on the fixture files.
template <typename Loader> void LoadTable()
{
    ScopedCurrentFolder cd(TablesFolder());
    Loader loader;
}

}  // namespace worldtest
