#pragma once
// The debugger output channel: statistics and timings for developers, never for the
// player. Dropped unless TOLVANE_DEBUG_OUTPUT is set (then written to stderr); tests
// can capture it through a hook.

#include <functional>
#include <string>

void OutputDebugText(const std::string& text);

// An empty hook restores the normal behaviour.
void SetDebugOutputHook(std::function<void(const std::string&)> hook);
