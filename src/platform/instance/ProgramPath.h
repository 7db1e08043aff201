#pragma once
// The full path of the running program file, read whole however long it is
// (/proc/self/exe); argv0 is the fallback when the system does not say.

#include <string>

std::string GetProgramPath(const char* argv0 = nullptr);
