#pragma once
// The fair's economy from "game.xml": commodities with their prices and the stall
// types with their upgrades, filled once by GameStats on the loading thread and
// read-only afterwards. Lookups by name follow the registry rule: a missing name
// enters a default record.

#include <map>
#include <string>
#include <vector>

#include "resources/Parser.h"

class Image;

struct Commodity {
    std::wstring mName;
    int mPrice = 0;
};

struct StallUpgrade {
    std::wstring mName;       // also its image's name and the item of its goal events
    Image* mImage = nullptr;  // from gImageMap when read; null when there is none
    int mPrice = 0;
    int mAppeal = 0;
    float mDesirability = 0.0f;
    std::vector<std::wstring> mInputs;  // may repeat a name
    std::vector<std::wstring> mOutputs;
};

struct StallType {
    int mIndex = 0;  // position in GameData::mStallTypes
    std::wstring mName;
    int mRate = 0;  // craft time in fixed updates
    bool mSequentialUpgrades = false;
    std::vector<StallUpgrade> mUpgrades;  // upgrade 0 is the stall as first built
};

struct UpgradeRef {
    int mStallIndex = 0;
    int mUpgradeIndex = 0;
};

class GameData {
public:
    std::vector<StallType> mStallTypes;
    std::map<std::wstring, UpgradeRef> mUpgradeIndex;  // stall and upgrade names
    std::map<std::wstring, Commodity> mCommodities;

    void Clear();
    // mUpgradeIndex[name] and mCommodities[name]: a missing name enters (0, 0) / an empty record.
    UpgradeRef& FindUpgrade(const std::wstring& name) { return mUpgradeIndex[name]; }
    Commodity& FindCommodity(const std::wstring& name) { return mCommodities[name]; }
};

// The one game data table (built before main, destroyed at exit).
GameData& gGameData();

// Reads "game.xml" into gGameData() when constructed. Nesting is not looked at: an
// upgrade belongs to the stall read last, an input or output to the upgrade read last.
class GameStats : public Parser {
public:
    GameStats();
    void HandleElementStart(const std::wstring& name) override;

private:
    int mCurrentStall = -1;
    UpgradeRef mCurrentUpgrade{-1, -1};
    float mStallDesirability = 0.0f;
};
