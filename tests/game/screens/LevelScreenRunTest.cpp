// The level screen on the shipped data (the built main.pak), headless, entered as the
// intro's "play" does: the hover panel of an item after the pointer rests on it, an
// item's toolbar on a click, building a stall from a plot's toolbar, a refused build
// with its notice, a toolbar restart under the pointer, the tutorial followed by clicks,
// and exact golden images of the screen and of the frozen level under its result menu
// (TOLVANE_UPDATE_GOLDENS=1 writes them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationDefinition.h"
#include "animation/Menu.h"
#include "base/Log.h"
#include "base/Random.h"
#include "base/StringUtils.h"
#include "game/screens/LevelIntroMenu.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/PlayLevelMenu.h"
#include "game/screens/ProfileManager.h"
#include "game/screens/ResultMenus.h"
#include "game/world/FoodStall.h"
#include "game/world/GridItem.h"
#include "game/world/GoalTracker.h"
#include "game/world/PlayerCash.h"
#include "game/world/Grid.h"
#include "game/world/Plot.h"
#include "game/world/Toolbar.h"
#include "game/world/Tutorial.h"
#include "graphics/Image.h"
#include "resources/AssetIds.h"
#include "support/HeadlessDriver.h"
#include "support/TempFolder.h"
#include "support/png/PngFiles.h"
#include "widgets/WidgetManager.h"

namespace {

namespace fs = std::filesystem;

// One step of a run: once `delay` ms have passed since the step before it and `ready`
// holds, `action` runs.
struct Step {
    std::string what;
    uint64_t delay;
    std::function<bool()> ready;
    std::function<void()> action;
};

// The game on the built pack, a level entered through its intro, then the steps.
class LevelScreenRun : public ::testing::Test {
protected:
    LevelScreenRun() : mHomeEnv("HOME", mHome.Path().c_str())
    {
        CreateDirectories(mHome.File("Desktop"));
        fs::copy_file(std::string(TOLVANE_BINARY_DIR) + "/main.pak", mDriver.ProgramFolder() + "/main.pak");
        mApp = std::make_unique<MyGameApp>();
        mApp->mSaveProfilesOnExit = false;
        mApp->mShowLogoScreen = false;
    }
    ~LevelScreenRun() override { mApp.reset(); }

    // Runs `steps` on level `level`; `beforeLevel` runs once the data is loaded.
    void Run(int level, std::vector<Step> steps, std::function<void()> beforeLevel = nullptr)
    {
        mDriver.Init(*mApp);
        ASSERT_FALSE(mApp->mShutdown);
        LevelIntroMenu* intro = nullptr;
        std::vector<Step> all = {
            {"loaded", 0, [&] { return mApp->mLoadingDone; },
             [&, level, beforeLevel] {
                 for (Widget* screen : std::vector<Widget*>(mApp->mDialogList.begin(), mApp->mDialogList.end()))
                     mApp->KillDialog(screen);
                 // A player to play: the level's cash is the player's.
                 gProfiles()[0].mName = L"Tester";
                 ProfileManager::Select(0);
                 if (beforeLevel)
                     beforeLevel();
                 intro = new LevelIntroMenu(level, false);
                 ShowMenu(intro);
             }},
            // The level starts on a whole tenth of a second of the run: how many frames the
            // loop draws between two updates then follows the same pattern in every run,
            // whatever time the loading took (animated pictures step by drawn frames).
            {"intro loaded", 0, [&] { return intro->IsLoadDone() && mAt % 100 == 0; },
             [&] {
                 // The menus drew random numbers for as many updates as loading took.
                 gRandomGenerator.SetSeed(23);
                 intro->HandleAction(L"play", L"", 0);
             }},
            {"level shown", 0, [] { return gToolbar != nullptr && gGrid != nullptr; }, [] {}},
        };
        all.insert(all.end(), steps.begin(), steps.end());
        mDriver.At(0, [&] { mDriver.Focus(true); });
        size_t next = 0;
        uint64_t since = 0;
        std::function<void(uint64_t)> tick = [&](uint64_t at) {
            mDriver.At(at, [&, at] {
                mAt = at;
                if (next < all.size() && at - since >= all[next].delay && all[next].ready()) {
                    mLastStep = all[next].what;
                    all[next++].action();
                    since = at;
                }
                if (next == all.size() || at - since > 30000) {
                    mDone = next == all.size();
                    mDriver.CloseWindow();
                    return;
                }
                tick(at + 10);
            });
        };
        tick(10);
        EXPECT_EQ(mDriver.Run(), 0);
        EXPECT_TRUE(mDone) << "stopped waiting after the step \"" << mLastStep << "\"";
    }

    // Logical screen point to window pixels.
    void ToWindow(float x, float y, int* wx, int* wy)
    {
        const Rect& shown = mApp->mWidgetManager->mMouseSourceRect;
        const Rect& logical = mApp->mWidgetManager->mMouseDestRect;
        *wx = shown.mX + (int(x) - logical.mX) * shown.mWidth / logical.mWidth;
        *wy = shown.mY + (int(y) - logical.mY) * shown.mHeight / logical.mHeight;
    }
    void PointAt(Widget* widget, float fx = 0.5f, float fy = 0.5f)
    {
        auto* container = dynamic_cast<WidgetContainer*>(widget);
        ASSERT_NE(container, nullptr);
        const FPoint at = container->MapToAbsolute(float(widget->mWidth) * fx, float(widget->mHeight) * fy);
        ToWindow(at.mX, at.mY, &mX, &mY);
        mDriver.MoveMouse(mX, mY);
    }
    // The pointer onto a point of the item's picture that the item itself takes (its
    // hit test goes by the picture's pixels, and people may walk in front).
    void PointAtItem(GridItem* item)
    {
        auto* sprite = dynamic_cast<WidgetContainer*>(static_cast<Widget*>(item->mSprite));
        ASSERT_NE(sprite, nullptr);
        for (float fy = 0.5f; fy < 1.0f; fy += 0.05f)
            for (float fx : {0.5f, 0.4f, 0.6f, 0.3f, 0.7f}) {
                const FPoint at = sprite->MapToAbsolute(float(item->mSprite->mWidth) * fx,
                                                        float(item->mSprite->mHeight) * fy);
                float localX = 0, localY = 0;
                if (mApp->mWidgetManager->GetWidgetAt(at.mX, at.mY, &localX, &localY) == item) {
                    ToWindow(at.mX, at.mY, &mX, &mY);
                    mDriver.MoveMouse(mX, mY);
                    return;
                }
            }
        ADD_FAILURE() << "no point of the item's picture reaches the item";
    }
    void ClickAt(Widget* widget, float fx = 0.5f, float fy = 0.5f)
    {
        PointAt(widget, fx, fy);
        mDriver.Click(mX, mY);
    }

    PlayLevelMenu* Level() { return gToolbar ? dynamic_cast<PlayLevelMenu*>(gToolbar->mOwner) : nullptr; }
    template <typename Item> Item* FirstItem()
    {
        for (GridItem* item : gGrid->mItems)
            if (auto* found = dynamic_cast<Item*>(item))
                return found;
        return nullptr;
    }
    Plot* FirstPlot() { return gGrid->mPlots.empty() ? nullptr : gGrid->mPlots.begin()->second; }
    ButtonWidget* ToolbarButtonNamed(const wchar_t* id)
    {
        auto it = gToolbar->mButtons.find(id);
        return it == gToolbar->mButtons.end() ? nullptr : it->second;
    }

    std::string LogText()
    {
        const std::string bytes = ReadFileBytes(GetLogPath());
        std::string text;
        for (size_t i = 0; i < bytes.size(); i += 2)
            text += bytes[i];
        return text;
    }

    void CheckGolden(const std::vector<uint32_t>& frame, int width, int height, const std::string& name)
    {
        ASSERT_EQ(frame.size(), size_t(width) * size_t(height)) << name;
        testkit::PngImage shown{width, height, frame};
        const std::string golden = std::string(TOLVANE_FIXTURES) + "/game/" + name + ".png";
        if (std::getenv("TOLVANE_UPDATE_GOLDENS")) {
            fs::create_directories(fs::path(golden).parent_path());
            ASSERT_TRUE(testkit::WritePng(golden, shown));
            return;
        }
        testkit::PngImage expected;
        ASSERT_TRUE(testkit::ReadPng(golden, expected)) << golden;
        ASSERT_EQ(expected.width, width);
        ASSERT_EQ(expected.height, height);
        size_t differing = 0;
        for (size_t i = 0; i < frame.size(); ++i)
            differing += expected.pixels[i] != frame[i] ? 1 : 0;
        if (differing) {
            const std::string actual = std::string(TOLVANE_BINARY_DIR) + "/" + name + ".actual.png";
            testkit::WritePng(actual, shown);
            ADD_FAILURE() << differing << " pixels differ from " << golden << "; this run's frame: " << actual;
        }
    }

    TempFolder mHome;
    ScopedEnv mHomeEnv;
    HeadlessDriver mDriver;
    std::unique_ptr<MyGameApp> mApp;
    int mX = 0, mY = 0;
    bool mDone = false;
    std::string mLastStep;
    uint64_t mAt = 0;
};

// The second level: a farm cart and a popcorn stall stand, plots are free.
constexpr int kLevel = 1;

TEST_F(LevelScreenRun, HoverPanelItemToolbarBuildRefusalAndRestartUnderThePointer)
{
    FoodStall* cart = nullptr;
    Plot* plot = nullptr;
    bool panelBeforeDelay = true;
    std::wstring panelScript;
    bool panelHasNote = false;
    std::wstring genericButtons, plotButtons, shownObject;
    bool lockedDrinkStand = false;
    int plotId = -1;
    ButtonWidget* hovered = nullptr;
    ButtonWidget* afterRestart = nullptr;
    bool hoveredStillShown = false;
    std::vector<std::wstring> notices;
    bool noticeIcon = false;
    std::wstring builtPlotButtons;
    std::vector<uint32_t> frame;
    int width = 0, height = 0;

    auto buttonIds = [] {
        std::wstring ids;
        for (const auto& [id, button] : gToolbar->mButtons)
            ids += (ids.empty() ? L"" : L" ") + id;
        return ids;
    };
    std::vector<Step> steps = {
        {"generic toolbar", 200, [] { return true; },
         [&] {
             genericButtons = buttonIds();
             cart = FirstItem<FoodStall>();
             plot = FirstPlot();
             ASSERT_NE(cart, nullptr);
             ASSERT_NE(plot, nullptr);
             plotId = plot->mId;
             ClickAt(plot->mSprite, 0.5f, 0.5f);
         }},
        {"plot toolbar", 100, [] { return true; },
         [&] {
             plotButtons = buttonIds();
             if (const std::wstring* object = gToolbar->FindVariable(L"object"))
                 shownObject = *object;
             if (ButtonWidget* stand = ToolbarButtonNamed(L"drinkstand"))
                 lockedDrinkStand = stand->mDisabled && !stand->mWidgets.empty();
             PointAtItem(cart);
         }},
        // The item's hover countdown is "popup_delay" updates (10 ms each).
        {"before the delay", 300, [] { return true; },
         [&] { panelBeforeDelay = gToolbar->mHoverPanel != nullptr; }},
        {"hover panel", 0, [] { return gToolbar->mHoverPanel != nullptr; },
         [&] {
             panelScript = gToolbar->mHoverPanel->mDefinition ? gToolbar->mHoverPanel->mDefinition->mName : L"";
             panelHasNote = gToolbar->mHoverPanel->FindObjectByName(L"note-box") != nullptr;
         }},
        {"golden", 300, [] { return true; }, [&] { frame = mDriver.LastFrame(&width, &height); }},
        // The pointer on the popcorn tile, then a rebuild of the toolbar.
        {"onto a tile", 0, [] { return true; }, [&] { PointAt(ToolbarButtonNamed(L"popcorn")); }},
        {"restart", 100, [] { return true; },
         [&] {
             hovered = ToolbarButtonNamed(L"popcorn");
             gToolbar->Restart();
             afterRestart = ToolbarButtonNamed(L"popcorn");
             hoveredStillShown = afterRestart && afterRestart->mParent == gToolbar &&
                                 mApp->mWidgetManager->mOverWidget == afterRestart;
         }},
        {"build popcorn", 50, [] { return true; }, [&] { ClickAt(ToolbarButtonNamed(L"popcorn")); }},
        // While the popcorn stall goes up, its plot offers only the job: no second stall.
        {"plot being built", 200, [] { return true; },
         [&] {
             ClickAt(plot->mSprite, 0.5f, 0.5f);
             builtPlotButtons = buttonIds();
         }},
        // No money left: a build on another plot is refused with a notice.
        {"refused", 100, [] { return true; },
         [&] {
             gGrid->mGoalTracker->AddCash(-GetPlayerCash());
             Plot* other = nullptr;
             for (const auto& [cell, candidate] : gGrid->mPlots)
                 if (candidate != plot && !other)
                     other = candidate;
             ASSERT_NE(other, nullptr);
             ClickAt(other->mSprite, 0.5f, 0.5f);
         }},
        {"refused build", 100, [] { return true; }, [&] { ClickAt(ToolbarButtonNamed(L"candyfloss")); }},
        {"notice", 50, [] { return true; },
         [&] {
             for (Widget* child : Level()->mWidgets)
                 if (auto* notice = dynamic_cast<AnimationWidget*>(child))
                     if (const std::wstring* message = notice->FindVariable(L"message")) {
                         notices.push_back(*message + L" " + *notice->FindVariable(L"icon"));
                         DynamicWidget* icon = notice->FindObjectByName(L"notice-icon");
                         noticeIcon = icon && icon->mImage == gImageMap().Get(L"CashBad");
                     }
         }},
    };
    Run(kLevel, steps);

    EXPECT_EQ(genericButtons, L"add-worker options");
    EXPECT_EQ(plotButtons, L"bandstand candyfloss drinkstand farmcart judgingbooth popcorn toffeeapple");
    EXPECT_EQ(shownObject, std::to_wstring(plotId)) << "the plot's toolbar carries the plot";
    EXPECT_TRUE(lockedDrinkStand) << "the level does not offer the drink stand: locked";
    EXPECT_FALSE(panelBeforeDelay);
    EXPECT_EQ(panelScript, L"specific_stall_info_hover");
    EXPECT_TRUE(panelHasNote);
    ASSERT_NE(hovered, nullptr);
    EXPECT_EQ(afterRestart, hovered) << "the button under the pointer is the same object after the rebuild";
    EXPECT_TRUE(hoveredStillShown);
    EXPECT_NE(LogText().find("Created action build-stall at "), std::string::npos);
    EXPECT_EQ(builtPlotButtons, L"cancel");
    EXPECT_EQ(notices, (std::vector<std::wstring>{L"cannot_afford_stall CashBad"}));
    EXPECT_TRUE(noticeIcon);
    CheckGolden(frame, width, height, "level_screen_toolbar_hover");
}

// The first level with its guide, followed by doing what each wait asks for: a press
// for a popup's "ok", a click on the awaited toolbar button, a click on the item whose
// toolbar is awaited, a stall built on a free plot; waits on the fair itself (workers,
// cash, goal events) are left to the running level.
TEST_F(LevelScreenRun, TutorialIsFollowedThroughItsWaitsByClicks)
{
    std::vector<int> waits;
    int lastKind = -1;
    uint64_t lastActed = 0;
    bool onlyAwaitedEnabled = true;
    std::wstring unansweredWait;
    auto waitingKind = [] {
        for (int kind = kTutorialWaitPress; kind <= kTutorialWaitJudgingEnd; ++kind)
            if (gTutorial->IsWaitingFor(kind))
                return kind;
        return -1;
    };
    auto follow = [&] {
        if (!gTutorial)
            return true;
        const int kind = waitingKind();
        if (kind < 0)
            return false;
        const uint64_t now = mDriver.Now();
        if (kind == lastKind && now - lastActed < 1000)
            return false;
        if (kind != lastKind)
            waits.push_back(kind);
        lastKind = kind;
        lastActed = now;
        auto* toolbar = static_cast<TutorialToolbar*>(gToolbar);
        switch (kind) {
        case kTutorialWaitPress:
            ClickAt(gTutorial->mPopup ? static_cast<Widget*>(gTutorial->mPopup) : Level(), 0.5f, 0.5f);
            break;
        case kTutorialWaitButtonClick: {
            if (toolbar->mAwaitedClickIds.empty()) {
                unansweredWait = L"a click on no button";
                break;
            }
            const std::wstring id = *toolbar->mAwaitedClickIds.begin();
            if (toolbar->mAllDisabled)
                for (const auto& [other, button] : toolbar->mButtons)
                    if (button->mDisabled == (other == id || toolbar->mEnabledIds.count(other) != 0))
                        onlyAwaitedEnabled = false;
            ButtonWidget* button = ToolbarButtonNamed(id.c_str());
            if (button)
                ClickAt(button);
            else
                unansweredWait = L"a click on " + id;
            break;
        }
        case kTutorialWaitToolbarLoad: {
            GridItem* shown = nullptr;
            for (GridItem* item : gGrid->mItems)
                if (item->mToolbarScript == gTutorial->mAwaitedToolbarScript && item->mSprite)
                    shown = item;
            if (shown)
                ClickAt(shown->mSprite);
            else
                unansweredWait = L"the toolbar " + gTutorial->mAwaitedToolbarScript;
            break;
        }
        case kTutorialWaitStall:
        case kTutorialWaitStalls:
            // A free plot's toolbar first, then the stall's tile on it.
            if (ButtonWidget* tile = ToolbarButtonNamed(gTutorial->mAwaitedStalls.empty()
                                                            ? L"popcorn"
                                                            : gTutorial->mAwaitedStalls.begin()->c_str()))
                ClickAt(tile);
            else if (Plot* plot = FirstPlot())
                ClickAt(plot->mSprite);
            break;
        default:
            break;
        }
        return false;
    };
    std::vector<Step> steps = {
        {"tutorial shown", 0, [] { return gTutorial != nullptr && gTutorial->mPopup != nullptr; }, [] {}},
        {"tutorial over", 0, follow, [] {}},
    };
    Run(0, steps);
    EXPECT_EQ(unansweredWait, L"");
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits.front(), kTutorialWaitPress) << "the guide opens with a popup to acknowledge";
    EXPECT_NE(std::find(waits.begin(), waits.end(), kTutorialWaitButtonClick), waits.end());
    EXPECT_TRUE(onlyAwaitedEnabled) << "with the buttons disabled, only the awaited one is usable";
    EXPECT_EQ(gTutorial, nullptr);
}

// A level won by its code: the level stops under the complete menu and is drawn as it
// stood.
TEST_F(LevelScreenRun, LevelCompleteMenuOverTheFrozenLevel)
{
    LevelCompleteMenu* complete = nullptr;
    float spawnTimer = 0;
    std::vector<uint32_t> frame;
    int width = 0, height = 0;
    auto findComplete = [&] {
        for (Widget* widget : mApp->mWidgetManager->mWidgets)
            if (auto* menu = dynamic_cast<LevelCompleteMenu*>(widget))
                complete = menu;
        return complete != nullptr;
    };
    std::vector<Step> steps = {
        {"won", 1000, [] { return true; }, [&] { mDriver.TypeText("pelkinyd"); }},
        {"complete menu", 0, findComplete, [&] { spawnTimer = gGrid->mSpawnTimer; }},
        {"golden", 1500, [] { return true; },
         [&] {
             EXPECT_EQ(gGrid->mSpawnTimer, spawnTimer) << "the level no longer runs";
             frame = mDriver.LastFrame(&width, &height);
         }},
    };
    Run(kLevel, steps);
    ASSERT_NE(complete, nullptr);
    CheckGolden(frame, width, height, "level_complete_over_level");
}

}  // namespace
