#pragma once
// Objects (widgets) waiting for deletion, each with the loop step depth at which
// it was queued: a pass deletes only those queued at its own depth or deeper, so
// nothing is deleted inside a traversal of an outer step that may still use it.

#include <limits>
#include <utility>
#include <vector>

template <typename T>
class SafeDeleteList {
public:
    ~SafeDeleteList()
    {
        while (!mEntries.empty())
            Process(std::numeric_limits<int>::min());
    }

    void Add(int depth, T* object) { mEntries.emplace_back(depth, object); }

    // Deletes, in queue order, every object queued at `depth` or deeper; returns how many.
    int Process(int depth)
    {
        std::vector<T*> doomed;
        std::vector<std::pair<int, T*>> kept;
        for (auto& entry : mEntries) {
            if (entry.first >= depth)
                doomed.push_back(entry.second);
            else
                kept.push_back(entry);
        }
        mEntries = std::move(kept);
        // A destructor may queue more objects; they wait for the next pass.
        for (T* object : doomed)
            delete object;
        return static_cast<int>(doomed.size());
    }

    bool Contains(const T* object) const
    {
        for (const auto& entry : mEntries)
            if (entry.second == object)
                return true;
        return false;
    }
    std::size_t Size() const { return mEntries.size(); }

private:
    std::vector<std::pair<int, T*>> mEntries;
};
