#pragma once
// Live values that game code hands to scripts as numbers: a handle is a positive int
// issued by a table, never an address. The owner keeps a LiveValueHandle beside the
// value; when it goes, the handle is revoked, and a handle never issued or revoked
// reads nothing. Main thread only.

#include <string>
#include <unordered_map>

template <typename T> class LiveValueTable {
public:
    // A new handle for the value (handles are never reused).
    int Issue(const T* value)
    {
        if (mNext == kExhausted)
            return 0;
        int handle = mNext++;
        mValues[handle] = value;
        return handle;
    }
    void Revoke(int handle) { mValues.erase(handle); }
    // The value behind a handle, null when it was never issued or is revoked.
    const T* Find(int handle) const
    {
        auto it = mValues.find(handle);
        return it == mValues.end() ? nullptr : it->second;
    }
    size_t Size() const { return mValues.size(); }

private:
    static constexpr int kExhausted = 2147483647;
    int mNext = 1;
    std::unordered_map<int, const T*> mValues;
};

LiveValueTable<int>& gLiveInts();
LiveValueTable<float>& gLiveFloats();

// Issues a handle for a value for its own lifetime.
template <typename T> class LiveValueHandle {
public:
    explicit LiveValueHandle(const T* value) : mHandle(Table().Issue(value)) {}
    ~LiveValueHandle() { Table().Revoke(mHandle); }
    LiveValueHandle(const LiveValueHandle&) = delete;
    LiveValueHandle& operator=(const LiveValueHandle&) = delete;

    int GetHandle() const { return mHandle; }
    // The decimal text scripts keep in a variable.
    std::wstring GetText() const { return std::to_wstring(mHandle); }

private:
    static LiveValueTable<T>& Table();
    int mHandle;
};

template <> inline LiveValueTable<int>& LiveValueHandle<int>::Table()
{
    return gLiveInts();
}
template <> inline LiveValueTable<float>& LiveValueHandle<float>::Table()
{
    return gLiveFloats();
}

using LiveIntHandle = LiveValueHandle<int>;
using LiveFloatHandle = LiveValueHandle<float>;
