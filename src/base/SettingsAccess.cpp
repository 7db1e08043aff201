/*
 * Publishes a borrowed settings object through an atomic pointer; release and acquire make its
 * prior setup visible to readers.
 */
#include "base/SettingsAccess.h"

#include <atomic>

namespace {
std::atomic<SettingsAccess*> gSettingsAccess{nullptr};
}

SettingsAccess* GetSettingsAccess()
{
    return gSettingsAccess.load(std::memory_order_acquire);
}

void SetSettingsAccess(SettingsAccess* access)
{
    gSettingsAccess.store(access, std::memory_order_release);
}
