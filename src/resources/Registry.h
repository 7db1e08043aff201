#pragma once
// A process-wide map from exact wide name to value, as every registry of the
// program is (constants, texts, asset ids...): a lookup of a missing name enters
// it with the registry's default. The loading thread fills registries while the
// main thread looks names up, so every operation takes the registry's lock. A registry
// given a miss label notes each name it enters with the default in the miss record.

#include "resources/MissRecord.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

template <typename Value>
class Registry {
public:
    Registry() = default;
    explicit Registry(Value defaultValue) : mDefault(std::move(defaultValue)) {}
    explicit Registry(const char* missLabel, Value defaultValue = Value{})
        : mDefault(std::move(defaultValue)), mMissLabel(missLabel)
    {
    }
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The value under name; a missing name is entered with the default first.
    Value Get(const std::wstring& name)
    {
        std::lock_guard<std::mutex> lock(mLock);
        return Lookup(name);
    }

    // The stored value itself, entered with the default when missing. The reference
    // stays valid until the entry is erased or the registry cleared; a caller that
    // keeps it must not race a writer of the same name.
    const Value& GetRef(const std::wstring& name)
    {
        std::lock_guard<std::mutex> lock(mLock);
        return Lookup(name);
    }

    void Set(const std::wstring& name, Value value)
    {
        std::lock_guard<std::mutex> lock(mLock);
        mMap.insert_or_assign(name, std::move(value));
    }

    // Without entering a missing name.
    bool Find(const std::wstring& name, Value& out) const
    {
        std::lock_guard<std::mutex> lock(mLock);
        auto it = mMap.find(name);
        if (it == mMap.end())
            return false;
        out = it->second;
        return true;
    }

    bool Contains(const std::wstring& name) const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mMap.count(name) != 0;
    }

    bool Erase(const std::wstring& name)
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mMap.erase(name) != 0;
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mMap.clear();
    }

    size_t Size() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mMap.size();
    }

    // A copy of every entry, in name order.
    std::map<std::wstring, Value> Snapshot() const
    {
        std::lock_guard<std::mutex> lock(mLock);
        return mMap;
    }

    const Value& GetDefault() const { return mDefault; }

private:
    Value& Lookup(const std::wstring& name)
    {
        auto it = mMap.find(name);
        if (it == mMap.end()) {
            if (mMissLabel && miss_record::IsOn())
                miss_record::Note(mMissLabel, name);
            it = mMap.emplace(name, mDefault).first;
        }
        return it->second;
    }

    mutable std::mutex mLock;
    std::map<std::wstring, Value> mMap;
    Value mDefault{};
    const char* mMissLabel = nullptr;
};
