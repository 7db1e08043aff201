#pragma once
// HUD and level-end tests: a level screen whose goal tracker is the real Hud and which
// records the end screens it is asked for, a selected player state in real profile slots
// saved to a private folder, and the images and constants the HUD reads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WorldTestSupport.h"
#include "animation/AnimationDefinition.h"
#include "base/StringUtils.h"
#include "game/screens/ProfileManager.h"
#include "game/world/Hud.h"
#include "game/world/PlayerProgress.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "support/TempFolder.h"

namespace worldtest {

class HudMenu : public InteractiveMenu {
public:
    GoalTracker* GetGoalTracker() override { return mHud; }
    void ShowLevelComplete() override { mScreens.push_back(L"complete"); }
    void ShowLevelFailed() override { mScreens.push_back(L"failed"); }

    Hud* mHud = nullptr;
    std::vector<std::wstring> mScreens;
};

inline GoalDefinition MakeGoal(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                               int quantity, std::vector<int> prerequisites = {}, int amount = 0)
{
    GoalDefinition goal;
    goal.mType = type;
    goal.mItem = item;
    goal.mKind = kind;
    goal.mQuantity = quantity;
    goal.mAmount = amount;
    goal.mRequires = std::move(prerequisites);
    return goal;
}

// A single-cell image of one colour, registered under the name for the test's lifetime.
class TestImages {
public:
    ~TestImages()
    {
        for (const std::wstring& name : mNames)
            gImageMap().Erase(name);
    }
    Image* Add(const std::wstring& name, int width, int height, uint32_t argb)
    {
        auto image = std::make_unique<Image>(nullptr, false);
        std::vector<uint32_t> pixels(size_t(width) * size_t(height), argb);
        image->SetBits(pixels.data(), width, height, false);
        gImageMap().Set(name, image.get());
        mNames.push_back(name);
        mImages.push_back(std::move(image));
        return mImages.back().get();
    }

private:
    std::vector<std::wstring> mNames;
    std::vector<std::unique_ptr<Image>> mImages;
};

class HudTest : public WorldTest {
protected:
    HudTest()
    {
        mOldFolder = GetAppDataFolder();
        SetAppDataFolder(mFolder.Path() + "/");
        ProfileManager::Clear();
        gProfiles().resize(kProfileSlots);
        gProfiles()[0].mName = L"Ada";
        ProfileManager::Select(0);
        gPlayerProgress = {[] { return gPlayerState; }, &ProfileManager::SaveProfiles};
        for (const auto& [name, value] : std::vector<std::pair<const wchar_t*, int>>{
                 {L"warning_time", 1000}, {L"goal_x", 300}, {L"goal_y", 20}, {L"goal_dx", 150},
                 {L"unchecked_number_offset", 8}})
            gIntConstantMap().Set(name, value);
        mImages.Add(L"TimerGreen", 200, 12, 0xFF30C030);
        mImages.Add(L"TimerExpertMark", 10, 16, 0xFFFFD000);
        // The HUD's animations wait, so that tests see them.
        std::string xml = "<animations>";
        for (const char* name : {"goal_reached", "new_goal", "time_warning", "level_complete_grid",
                                 "level_complete_office", "level_complete_stall"})
            xml += std::string("<animation name=\"") + name + "\"><pause time=\"100000\"/></animation>";
        xml += "</animations>";
        WriteFileBytes(mFolder.File("hud_scripts.xml"), xml);
        AnimationStats stats(false, mFolder.Path() + "/", "hud_scripts.xml");
    }
    ~HudTest() override
    {
        for (Widget* widget : std::vector<Widget*>(mManager.mWidgets.begin(), mManager.mWidgets.end()))
            mManager.RemoveWidget(widget);
        { WidgetPassScope flush; }
        gAnimationDefinitionMap().Clear();
        gPlayerProgress = {};
        ProfileManager::Clear();
        SetAppDataFolder(mOldFolder);
    }

    ProfileState& Player() { return *gPlayerState; }

    // Level 0 with the goals on an open layout with an office, then the screen: the HUD
    // first, then the grid (set up as it joins the screen).
    Hud* StartLevel(std::vector<GoalDefinition> goals, int time = 30000, int expert = 18000, int cash = 100,
                    bool untimed = false)
    {
        LevelDefinition level;
        level.mGoals = std::move(goals);
        level.mTime = time;
        level.mExpert = expert;
        level.mCash = cash;
        level.mWorkers = 1;
        if (gLevelDefinitions().empty())
            SetLevel(MakeLayout(L"fair", {"DBBB", "BBBB", "BBBE"}), level);
        else
            gLevelDefinitions()[0] = level;
        Player().mUntimed = untimed;
        return OpenHud(0);
    }
    // The screen and the HUD of a level already set.
    Hud* OpenHud(int level)
    {
        WidgetPassScope pass;
        if (mHudMenu)
            mHudMenu->RemoveSelf();
        mLevelIndex = level;
        mHudMenu = new HudMenu();
        mManager.AddWidget(mHudMenu);
        mHud = new Hud(mHudMenu, level);
        mHudMenu->mHud = mHud;
        mHudMenu->AddWidget(mHud);
        return mHud;
    }
    Grid* AddGrid()
    {
        WidgetPassScope pass;
        mGrid = new Grid(mHudMenu, mLevelIndex);
        mHudMenu->mGrid = mGrid;
        mHudMenu->AddWidget(mGrid);
        return mGrid;
    }
    // The goals' states as text: R revealed, C complete, * celebrated, then the progress text.
    std::vector<std::wstring> Goals() const
    {
        std::vector<std::wstring> rows;
        for (const GoalStatus& status : mHud->mGoalStatuses)
            rows.push_back(std::wstring(status.mRevealed ? L"R" : L"-") + (status.mComplete ? L"C" : L"-") +
                           (status.mCelebrated ? L"*" : L"-") + status.mProgressText);
        return rows;
    }
    // Children of the container that run the script.
    static std::vector<AnimationWidget*> Running(WidgetContainer* container, const std::wstring& script)
    {
        std::vector<AnimationWidget*> found;
        for (Widget* child : container->mWidgets)
            if (auto* animation = dynamic_cast<AnimationWidget*>(child))
                if (animation->mDefinition && animation->mDefinition->mName == script)
                    found.push_back(animation);
        return found;
    }

    TempFolder mFolder;
    std::string mOldFolder;
    TestImages mImages;
    HudMenu* mHudMenu = nullptr;
    Hud* mHud = nullptr;
    int mLevelIndex = 0;
};

}  // namespace worldtest
