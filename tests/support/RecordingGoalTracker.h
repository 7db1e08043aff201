#pragma once
// A goal tracker that records what the world tells it: goal events as
// "type item kind count", the cash balance, clock starts and named sounds; it wants
// the goods tests put into mWanted.

#include <set>
#include <string>
#include <vector>

#include "game/world/GoalTracker.h"

class RecordingGoalTracker : public GoalTracker {
public:
    void ReportGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                         int count) override
    {
        mEvents.push_back(type + L" " + item + L" " + kind + L" " + std::to_wstring(count));
    }
    void AddCash(int delta) override { mCash += delta; }
    void StartTimer() override { ++mTimerStarts; }
    void PlaySound(const std::wstring& name) override { mSounds.push_back(name); }
    std::set<std::wstring> GetWantedCommodities() override { return mWanted; }

    std::vector<std::wstring> mEvents;
    std::vector<std::wstring> mSounds;
    std::set<std::wstring> mWanted;
    int mCash = 0;
    int mTimerStarts = 0;
};
