/*
 * Checks the tables that constructing a GameStats fills in the global GameData: stall types with
 * their upgrades, the index of upgrade names, and commodities. The fixture loads the shared test
 * table for each test, while the GameDataFile tests build a GameStats in a temporary folder to
 * control what is read. Since the tables are global, both kinds clear them first.
 */
#include "game/world/GameData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "WorldTables.h"
#include "resources/AssetIds.h"

namespace {

class GameDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tables and images are emptied first because both are global. The picture has to be
        // registered before the table is loaded, as an upgrade gets its image pointer during
        // loading.
        gGameData().Clear();
        gImageMap().Clear();
        gImageMap().Set(L"popcorn2", mImage);
        worldtest::LoadTable<GameStats>();
    }
    // The map holds a pointer into this fixture object, so it must be emptied before the object
    // goes away.
    void TearDown() override { gImageMap().Clear(); }

    // Only compared, never drawn.
    Image* mImage = reinterpret_cast<Image*>(&mImageStandIn);
    // Only lends its address, which gives the fake image a pointer that is distinct and not null.
    int mImageStandIn = 0;
};

}  // namespace

TEST_F(GameDataTest, StallTypesAndUpgradesAsTheFileListsThem)
{
    GameData& data = gGameData();
    ASSERT_EQ(data.mStallTypes.size(), 2u);
    const StallType& popcorn = data.mStallTypes[0];
    EXPECT_EQ(popcorn.mIndex, 0);
    EXPECT_EQ(popcorn.mName, L"popcorn");
    EXPECT_EQ(popcorn.mRate, 200);
    EXPECT_FALSE(popcorn.mSequentialUpgrades) << "only \"true\" and \"1\" are true";
    EXPECT_TRUE(data.mStallTypes[1].mSequentialUpgrades);
    EXPECT_EQ(data.mStallTypes[1].mIndex, 1);

    ASSERT_EQ(popcorn.mUpgrades.size(), 3u);
    const StallUpgrade& first = popcorn.mUpgrades[0];
    EXPECT_EQ(first.mPrice, 100);
    EXPECT_EQ(first.mAppeal, 2);
    EXPECT_EQ(first.mInputs, (std::vector<std::wstring>{L"corn", L"corn"})) << "a repeated input stays twice";
    EXPECT_EQ(first.mOutputs, std::vector<std::wstring>{L"popcorn"});
    EXPECT_EQ(popcorn.mUpgrades[1].mPrice, 12);
    EXPECT_EQ(popcorn.mUpgrades[2].mAppeal, -4);
    EXPECT_EQ(first.mImage, nullptr);
    EXPECT_EQ(popcorn.mUpgrades[1].mImage, mImage);
    // An output after the stall's only upgrade goes to that upgrade, nesting or not.
    EXPECT_EQ(data.mStallTypes[1].mUpgrades[0].mOutputs, std::vector<std::wstring>{L"corn"});
}

TEST_F(GameDataTest, DesirabilityIsTheUpgradesOwnOrTheStallsOrNone)
{
    // Upgrade 0/1 has its own 0.5. Upgrades 0/0 and 0/2 take the 2.0 of their stall, and stall 1
    // gives none, which leaves 0.
    struct Case {
        int stall, upgrade;
        float desirability;
    } cases[] = {{0, 0, 2.0f}, {0, 1, 0.5f}, {0, 2, 2.0f}, {1, 0, 0.0f}};
    for (const Case& c : cases)
        EXPECT_EQ(gGameData().mStallTypes[c.stall].mUpgrades[c.upgrade].mDesirability, c.desirability)
            << c.stall << "/" << c.upgrade;
}

TEST_F(GameDataTest, NamesLookUpTheirStallAndUpgrade)
{
    struct Case {
        const wchar_t* name;
        int stall, upgrade;
    } cases[] = {
        {L"popcorn", 0, 0}, {L"popcorn2", 0, 1}, {L"popcorn3", 0, 2},
        {L"cart", 1, 0},    {L"lost", 0, 0},  // an upgrade before any stall is dropped
    };
    GameData& data = gGameData();
    // Counted before the loop, because looking up an unknown name adds an entry to the index.
    EXPECT_EQ(data.mUpgradeIndex.size(), 4u);
    for (const Case& c : cases) {
        const UpgradeRef ref = data.FindUpgrade(c.name);
        EXPECT_EQ(ref.mStallIndex, c.stall) << c.name;
        EXPECT_EQ(ref.mUpgradeIndex, c.upgrade) << c.name;
    }
    // (0, 0) is also the true place of "popcorn", so the result of a lookup cannot tell a missing
    // name from the first upgrade.
    EXPECT_EQ(data.mUpgradeIndex.count(L"lost"), 1u) << "a missing name is entered as (0, 0)";
    EXPECT_EQ(data.FindUpgrade(L"lost").mUpgradeIndex, 0);
}

TEST_F(GameDataTest, CommoditiesByNameTheLastPriceWinning)
{
    GameData& data = gGameData();
    EXPECT_EQ(data.mCommodities.size(), 2u);
    EXPECT_EQ(data.FindCommodity(L"corn").mPrice, 3);
    EXPECT_EQ(data.FindCommodity(L"popcorn").mPrice, 16);
    // An unknown name yields a commodity with an empty name and price 0 instead of failing.
    const Commodity& missing = data.FindCommodity(L"caramel");
    EXPECT_EQ(missing.mName, L"");
    EXPECT_EQ(missing.mPrice, 0);
}

TEST(GameDataFile, AMissingFileLeavesTheTablesEmpty)
{
    gGameData().Clear();
    TempFolder empty;
    // GameStats finds its file relative to the current folder, so an empty folder stands for a
    // missing file.
    ScopedCurrentFolder cd(empty.Path());
    GameStats stats;
    EXPECT_TRUE(gGameData().mStallTypes.empty());
    EXPECT_TRUE(gGameData().mCommodities.empty());
}

TEST(GameDataFile, AnInputOrOutputGoesToTheUpgradeReadLastEvenOfAnEarlierStall)
{
    gGameData().Clear();
    TempFolder folder;
    ASSERT_EQ(mkdir(folder.File("properties").c_str(), 0755), 0);
    // "nothing-yet" comes before the first upgrade and is dropped. "flour" and "bread" are inside
    // stall b, but b1 has not been read yet, so the last upgrade is still a1 and gets both. b1
    // ends up with empty lists.
    ASSERT_TRUE(WriteFileBytes(folder.File("properties/game.xml"), R"(<game>
  <output name="nothing-yet"/>
  <stall name="a"><upgrade name="a1"/></stall>
  <stall name="b">
    <input name="flour"/>
    <output name="bread"/>
    <upgrade name="b1"/>
  </stall>
</game>)"));
    ScopedCurrentFolder cd(folder.Path());
    GameStats stats;
    const std::vector<StallType>& types = gGameData().mStallTypes;
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(types[0].mUpgrades[0].mInputs, std::vector<std::wstring>{L"flour"});
    EXPECT_EQ(types[0].mUpgrades[0].mOutputs, std::vector<std::wstring>{L"bread"});
    EXPECT_TRUE(types[1].mUpgrades[0].mInputs.empty());
    EXPECT_TRUE(types[1].mUpgrades[0].mOutputs.empty());
}
