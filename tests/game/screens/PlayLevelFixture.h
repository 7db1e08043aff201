#pragma once
// The level screen on an application that is not started (a MyGameApp, stepped the way the
// loop steps it), on two levels of the stalls' test layout, with a player profile of the
// test's own and a music player that records what it is asked. Scripts come from XML text.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "animation/AnimationDefinition.h"
#include "audio/MusicInterface.h"
#include "game/screens/MyGameApp.h"
#include "game/screens/PlayLevelMenu.h"
#include "game/screens/Profile.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"
#include "game/world/PlayerCash.h"
#include "game/world/Tutorial.h"
#include "game/world/WorldFixture.h"
#include "resources/AssetIds.h"
#include "support/TempFolder.h"
#include "widgets/WidgetManager.h"

namespace leveltest {

// Records the tracks it is asked to fade in; none plays.
class RecordingMusic : public MusicInterface {
public:
    void FadeIn(int id, int, double, bool) override { mFades.push_back(id); }
    bool IsPlaying(int) override { return false; }
    std::vector<int> mFades;
};

class PlayLevelFixture : public testing::Test {
protected:
    PlayLevelFixture()
    {
        app->mSaveProfilesOnExit = false;
        app->mWidgetManager->GotAppFocus();
        delete app->mMusicInterface;
        app->mMusicInterface = mMusic = new RecordingMusic();
        worldtest::LoadWorldTables();
        LevelDefinition level;
        level.mWorkers = 2;
        level.mCash = 500;
        level.mTime = 30000;
        level.mExpert = 18000;
        GoalDefinition goal;
        goal.mType = L"own";
        goal.mItem = L"popcorn";
        goal.mKind = L"stall";
        goal.mQuantity = 1;
        level.mGoals = {goal, goal};
        level.mDisabledFeatures = {L"locked-thing"};
        gGridDefinitions() = {worldtest::StallsLayout(), worldtest::StallsLayout()};
        gLevelDefinitions() = {level, level};
        gPlayerState = &mPlayer;
        gPlayerCash = &mPlayer.mCash;
        gWalkGraphName().clear();
    }
    ~PlayLevelFixture() override
    {
        app.reset();
        gPlayerState = nullptr;
        gPlayerCash = nullptr;
        gAnimationDefinitionMap().Clear();
        gMusicMap().Clear();
        worldtest::DropWorldConstants();
        gGridDefinitions().clear();
        gLevelDefinitions().clear();
        gGameData().Clear();
    }
    // Scripts the screens run: the given ones, result screens that make their buttons and a
    // grid that signals the win.
    void LoadScripts(const std::string& xml)
    {
        const std::string complete = R"(<ok-button text="ok" x="0" y="0"/><quit-button text="q" x="0" y="100"/>
                                        <continue-button text="c" x="0" y="200"/></animation>)";
        WriteFileBytes(mFolder.File("scripts.xml"),
                       R"(<animations><animation name="level_complete_grid"><pause time="1"/><signal message="won"/>
                          </animation>
                          <animation name="level_complete">)" +
                           complete + R"(<animation name="level_complete_expert">)" + complete +
                           R"(<animation name="level_fail"><ok-button text="r" x="0" y="0"/>
                                <quit-button text="q" x="0" y="100"/></animation>
                              <animation name="final"><ok-button text="ok" x="0" y="0"/></animation>)" +
                           xml + "</animations>");
        AnimationStats stats(false, mFolder.Path() + "/", "scripts.xml");
    }
    void Step(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            app->mWidgetManager->UpdateWidgets();
            app->mWidgetManager->UpdateWidgetsFrame(1.0f);
            Flush();
        }
    }
    // The level screen as the intro's "play" shows it.
    PlayLevelMenu* Start(int level)
    {
        // Both levels share one layout: the graph is built once and kept.
        Grid::BuildWalkGraph(level, nullptr);
        app->StartLevel(level);
        Step();
        return Find<PlayLevelMenu>();
    }
    // Every open menu goes, so no script runs any more.
    void CloseAll()
    {
        app->CollectOpenMenus();
        app->KillCollectedMenus();
        Flush();
    }
    // A deleted widget queues its children for the next pass.
    void Flush()
    {
        for (int i = 0; i < 8; ++i)
            app->ProcessSafeDeleteList();
    }
    template <typename M>
    M* Find() const
    {
        for (Menu* menu : app->mOpenMenus)
            if (auto* found = dynamic_cast<M*>(menu))
                return found;
        return nullptr;
    }
    template <typename M>
    int Count() const
    {
        int count = 0;
        for (Menu* menu : app->mOpenMenus)
            count += dynamic_cast<M*>(menu) != nullptr;
        return count;
    }
    static void Type(PlayLevelMenu* menu, const std::wstring& text)
    {
        for (wchar_t c : text)
            menu->KeyChar(c);
    }

    static std::wstring Step(Tutorial* tutorial)
    {
        const std::wstring* step = tutorial->FindVariable(L"step");
        return step ? *step : L"<none>";
    }

    TempFolder mFolder;
    std::unique_ptr<MyGameApp> app = std::make_unique<MyGameApp>();
    RecordingMusic* mMusic = nullptr;
    ProfileState mPlayer;
};

}  // namespace leveltest
