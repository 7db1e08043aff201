// The tutorial level: its toolbar and HUD under the tutorial's rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlayLevelFixture.h"
#include "game/world/Hud.h"
#include "game/world/Toolbar.h"
#include "graphics/Image.h"
#include "widgets/ButtonWidget.h"

namespace {

// The tutorial level's toolbar: buttons of the toolbar script "toolbar" (X, Y, and R, which
// needs a feature the level leaves off and has no disabled image of its own) and of "more" (Z, W).
class TutorialToolbarTest : public leveltest::PlayLevelFixture {
protected:
    TutorialToolbarTest()
    {
        for (const wchar_t* name : {L"plainUp", L"plainDisabled", L"greyUp", L"DisabledItemButtonUp", L"locked"})
            AddImage(name);
    }
    // An image of the registry, which the application releases as it goes.
    static void AddImage(const wchar_t* name)
    {
        auto* image = new Image(nullptr, false);
        std::vector<uint32_t> pixels(40 * 20, 0xff808080);
        image->SetBits(pixels.data(), 40, 20, false);
        gImageMap().Set(name, image);
    }
    TutorialToolbar* StartWith(const std::string& tutorial)
    {
        LoadScripts("<animation name=\"tutorial-1\">" + tutorial +
                    "<define step=\"1\"/><pause time=\"100000\"/></animation>"
                    R"(<animation name="toolbar">
                         <toolbar type="plain" x="0" y="0" button="X" action="none"/>
                         <toolbar type="plain" x="0" y="50" button="Y" action="none"/>
                         <toolbar type="grey" x="0" y="100" button="R" action="none" requires="locked-thing"/>
                       </animation>
                       <animation name="more">
                         <toolbar type="plain" x="0" y="0" button="Z" action="none"/>
                         <toolbar type="plain" x="0" y="50" button="W" action="none"/>
                       </animation>)");
        mMenu = Start(0);
        return dynamic_cast<TutorialToolbar*>(gToolbar);
    }
    ButtonWidget* Button(const wchar_t* id) const
    {
        ScriptButton* button = gToolbar ? gToolbar->FindButton(id) : nullptr;
        return button ? button->mButton : nullptr;
    }
    // The "locked" mark on a button.
    static bool Locked(ButtonWidget* button)
    {
        for (Widget* child : button->mWidgets)
            if (auto* mark = dynamic_cast<PassiveWidget*>(child); mark && mark->mImage == gImageMap().Get(L"locked"))
                return true;
        return false;
    }

    PlayLevelMenu* mMenu = nullptr;
};

TEST_F(TutorialToolbarTest, WithAllDisabledOnlyTheAwaitedButtonIsUsableAndAClickEndsThat)
{
    TutorialToolbar* toolbar = StartWith(R"(<disable-buttons/><wait-for-button-click id="X"/>)");
    ASSERT_NE(toolbar, nullptr);
    ButtonWidget* x = Button(L"X");
    EXPECT_FALSE(x->mDisabled);
    EXPECT_TRUE(Button(L"Y")->mDisabled);
    EXPECT_EQ(Button(L"Y")->mDisabledImage, nullptr) << "it keeps the look of an enabled button";
    EXPECT_EQ(Step(mMenu->mTutorial), L"<none>");
    toolbar->OnButtonPress(x->mId);
    EXPECT_EQ(Step(mMenu->mTutorial), L"1");
    EXPECT_EQ(toolbar->mAwaitedClickIds.count(L"X"), 0u);
    EXPECT_NE(Button(L"X"), x) << "the click rebuilt the toolbar";
    EXPECT_TRUE(Button(L"X")->mDisabled) << "no longer awaited, the rebuilt X is off again";
    EXPECT_TRUE(Button(L"Y")->mDisabled);
}

TEST_F(TutorialToolbarTest, AnIdEnabledBeforeItsButtonExistsIsEnabledWhenTheButtonIsMade)
{
    TutorialToolbar* toolbar = StartWith(R"(<disable-buttons/><enable-button id="Z"/><toolbar load="more"/>)");
    ASSERT_NE(toolbar, nullptr);
    ASSERT_NE(Button(L"Z"), nullptr);
    EXPECT_FALSE(Button(L"Z")->mDisabled);
    EXPECT_TRUE(Button(L"W")->mDisabled);
    toolbar->Restart();
    EXPECT_FALSE(Button(L"Z")->mDisabled) << "enabled one by one, it stays enabled";
    EXPECT_TRUE(Button(L"W")->mDisabled);
}

TEST_F(TutorialToolbarTest, AButtonLockedByAFeatureIsUsableOnceEnabledButLooksLockedUntilTheNextRebuild)
{
    TutorialToolbar* toolbar = StartWith("");
    ASSERT_NE(toolbar, nullptr);
    ButtonWidget* locked = Button(L"R");
    EXPECT_TRUE(locked->mDisabled);
    EXPECT_TRUE(Locked(locked));
    const struct {
        const wchar_t* command;
    } cases[] = {{L"enable"}, {L"await"}};
    for (const auto& c : cases) {
        ButtonWidget* button = Button(L"R");
        if (std::wstring(c.command) == L"enable")
            toolbar->SetButtonDisabled(L"R", false);
        else
            toolbar->AwaitButtonClick(L"R");
        EXPECT_FALSE(button->mDisabled) << c.command;
        EXPECT_EQ(button->mNormalImage, gImageMap().Get(L"DisabledItemButtonUp")) << c.command << ": still grey";
        EXPECT_TRUE(Locked(button)) << c.command;
        toolbar->Restart();
        EXPECT_TRUE(Button(L"R")->mDisabled) << c.command << ": the rebuild locks it again";
        toolbar->SetButtonDisabled(L"R", true);
        toolbar->mAwaitedClickIds.clear();
    }
}

// Reads the HUD when the tutorial hears of an event.
class ProbeTutorial : public Tutorial {
public:
    ProbeTutorial(Hud* hud, const ProfileState& player)
        : Tutorial(L"probe", nullptr, hud, nullptr), mProbedHud(hud), mPlayer(player)
    {
    }
    void NotifyGoalEvent(const std::wstring&, const std::wstring&, const std::wstring&, int) override
    {
        mSeen.push_back(mProbedHud->mGoalStatuses.at(0).mComplete ? L"goal counted" : L"goal not counted");
    }
    void NotifyCashChanged() override { mSeen.push_back(L"cash " + std::to_wstring(mPlayer.mCash)); }

    Hud* mProbedHud;
    const ProfileState& mPlayer;
    std::vector<std::wstring> mSeen;
};

TEST_F(TutorialToolbarTest, TheTutorialHearsOfAGoalEventBeforeTheHudCountsItAndOfCashAfter)
{
    LoadScripts(R"(<animation name="tutorial-1"><pause time="100000"/></animation>)");
    PlayLevelMenu* menu = Start(0);
    ASSERT_NE(menu, nullptr);
    menu->mTutorial->SkipTutorial();
    ProbeTutorial probe(menu->mHud, mPlayer);
    ASSERT_EQ(gTutorial, &probe);
    menu->mHud->AddCash(25);
    menu->mHud->ReportGoalEvent(L"own", L"popcorn", L"stall", 1);
    EXPECT_EQ(probe.mSeen, (std::vector<std::wstring>{L"cash 525", L"goal not counted"}));
    EXPECT_TRUE(menu->mHud->mGoalStatuses.at(0).mComplete);
    gTutorial = nullptr;
}

}  // namespace
