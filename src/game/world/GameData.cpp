/*
 * Fills the shared game data table as the parser reports the opening tags of game.xml. Stalls and
 * upgrades are appended to their vectors and indexed by name under the position they take there;
 * the reader remembers those positions so that later tags reach their owner. The constructor does
 * not call Clear, so a load adds to whatever the table already holds.
 */
#include "game/world/GameData.h"

#include "resources/AssetIds.h"

void GameData::Clear()
{
    mStallTypes.clear();
    mUpgradeIndex.clear();
    mCommodities.clear();
}

GameStats::GameStats()
{
    Load("game.xml");
}

void GameStats::HandleElementStart(const std::wstring& name)
{
    GameData& data = gGameData();
    if (name == L"commodity") {
        const std::wstring& commodity = GetAttribute(L"name");
        data.mCommodities[commodity] = Commodity{commodity, GetAttributeInt(L"price")};
    } else if (name == L"stall") {
        StallType stall;
        stall.mIndex = static_cast<int>(data.mStallTypes.size());
        stall.mName = GetAttribute(L"name");
        stall.mRate = GetAttributeInt(L"rate");
        stall.mSequentialUpgrades = GetAttributeBool(L"sequential-upgrades");
        mStallDesirability = GetAttributeFloat(L"desirability");
        mCurrentStall = stall.mIndex;
        // The stall's own name leads to upgrade 0, even though that upgrade has not been read yet.
        data.mUpgradeIndex[stall.mName] = UpgradeRef{stall.mIndex, 0};
        data.mStallTypes.push_back(std::move(stall));
    } else if (name == L"upgrade") {
        if (mCurrentStall < 0)
            return;
        StallType& stall = data.mStallTypes[size_t(mCurrentStall)];
        StallUpgrade upgrade;
        upgrade.mName = GetAttribute(L"name");
        // Taken before the push_back below, so the size is the new upgrade's position: 0 for the
        // first, 2 for the third.
        mCurrentUpgrade = UpgradeRef{stall.mIndex, static_cast<int>(stall.mUpgrades.size())};
        data.mUpgradeIndex[upgrade.mName] = mCurrentUpgrade;
        upgrade.mImage = gImageMap().Get(upgrade.mName);
        upgrade.mPrice = GetAttributeInt(L"price");
        upgrade.mAppeal = GetAttributeInt(L"appeal");
        upgrade.mDesirability = GetAttributeFloatOrDefault(L"desirability", mStallDesirability);
        stall.mUpgrades.push_back(std::move(upgrade));
    } else if (name == L"input" || name == L"output") {
        // The upgrade read last, also when a later stall has none yet.
        if (mCurrentUpgrade.mStallIndex < 0)
            return;
        // Looked up by position for each tag, because a push_back can move the records and would
        // leave a kept pointer dangling.
        StallUpgrade& upgrade =
            data.mStallTypes[size_t(mCurrentUpgrade.mStallIndex)].mUpgrades[size_t(mCurrentUpgrade.mUpgradeIndex)];
        (name == L"input" ? upgrade.mInputs : upgrade.mOutputs).push_back(GetAttribute(L"name"));
    }
}
