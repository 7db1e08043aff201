/*
 * Collects missing names in a set for each label, so a name asked for repeatedly is kept once and
 * the listing comes out sorted. One mutex guards the map; the atomic flag is tested without it.
 */
#include "resources/MissRecord.h"

#include <mutex>

#include "base/StringUtils.h"

namespace miss_record {

std::atomic<bool> gOn{false};

namespace {

// Built on first use, so a lookup during static initialisation finds a working mutex.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, std::set<std::wstring>>& Record()
{
    // Never destroyed: a registry may still be looked up by the destructors of statics.
    static auto* record = new std::map<std::string, std::set<std::wstring>>;
    return *record;
}

}  // namespace

void Start()
{
    std::lock_guard<std::mutex> lock(Lock());
    Record().clear();
    gOn.store(true, std::memory_order_relaxed);
}

void Stop()
{
    std::lock_guard<std::mutex> lock(Lock());
    gOn.store(false, std::memory_order_relaxed);
    // The names are discarded here, so Names has to be called before Stop.
    Record().clear();
}

void Note(const char* label, const std::wstring& name)
{
    if (!IsOn())
        return;
    std::lock_guard<std::mutex> lock(Lock());
    Record()[label].insert(name);
}

std::map<std::string, std::set<std::wstring>> Names()
{
    std::lock_guard<std::mutex> lock(Lock());
    return Record();
}

std::string Describe(const std::map<std::string, std::set<std::wstring>>& names)
{
    std::string text;
    for (const auto& [label, set] : names) {
        text += label + ":";
        // The separator changes after the first name, giving a line such as image: "A", "B".
        const char* separator = " ";
        for (const std::wstring& name : set) {
            text += separator + NarrowString(L"\"" + name + L"\"");
            separator = ", ";
        }
        text += "\n";
    }
    return text;
}

}  // namespace miss_record
