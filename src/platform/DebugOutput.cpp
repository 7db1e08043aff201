/*
 * Sends developer text to the hook if one is set, otherwise to stderr when the environment asks
 * for it.
 */
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex gLock;
std::function<void(const std::string&)> gHook;
} // namespace

void OutputDebugText(const std::string& text)
{
    // Held while the hook runs, so a hook must not call OutputDebugText or SetDebugOutputHook
    // itself.
    std::lock_guard<std::mutex> lock(gLock);
    if (gHook) {
        gHook(text);
        return;
    }
    const char* wanted = std::getenv("TOLVANE_DEBUG_OUTPUT");
    if (wanted && wanted[0] != '\0' && wanted[0] != '0') {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
}

void SetDebugOutputHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard<std::mutex> lock(gLock);
    gHook = std::move(hook);
}
