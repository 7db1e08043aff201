// The dialogs on the shipped dialog scripts: popup intro and outro, the dialog's
// cross-fade states 0 to 3, confirm actions, notices with missing texts and the script
// command "notice-menu" showing one over its menu.
#include <gtest/gtest.h>

#include <string>

#include "MenuTestSupport.h"
#include "animation/MenuDialogs.h"
#include "animation/OverlayAnimation.h"
#include "resources/AssetIds.h"
#include "resources/Localization.h"

namespace {

class DialogsTest : public MenuTest {
protected:
    DialogsTest()
    {
        AnimationStats stats(false, std::string(TOLVANE_SOURCE_DIR) + "/data/properties/scripts/", "dialogs.xml");
        dialogImage.reset(Background(600, 380));
        // Without a "Dialog" image a dialog opens and closes like a popup. The tests of the
        // cross-fade set the image themselves.
        gImageMap().Set(L"Dialog", nullptr);
    }
    // The map only borrows dialogImage, so its entry is cleared before the member is destroyed.
    ~DialogsTest() override { gImageMap().Set(L"Dialog", nullptr); }

    // Returns the first direct child of type W, or null; it does not look into the children's own
    // children.
    template <typename W> W* FindChild(Widget* parent)
    {
        for (Widget* child : parent->mWidgets)
            if (auto* found = dynamic_cast<W*>(child))
                return found;
        return nullptr;
    }
    // Reads the menu's id, so it may be used only while the object exists, for instance right
    // after a removal.
    bool Shown(Menu* menu) { return app.GetDialog(menu->mId) == menu; }
    // Steps until the menu went (at most n updates); false when it stayed.
    bool StepUntilGone(int id, int n = 200)
    {
        for (int i = 0; i < n && app.GetDialog(id); ++i)
            app.Step();
        return app.GetDialog(id) == nullptr;
    }

    // A menu whose script opens a notice (with the given extra attributes), then sets "after".
    Menu* ShowAsking(const std::string& attributes)
    {
        // The attributes are pasted straight after a closing quote, so a non-empty string has to
        // begin with a space.
        LoadScripts("<animations><animation name=\"asks\"><notice-menu text=\"dialogs_test\"" + attributes +
                    "/><define after=\"1\"/></animation></animations>");
        auto* menu = new InterpreterMenu(L"asks");
        ShowMenu(menu);
        // The script has already run up to its notice, which makes two open menus.
        EXPECT_EQ(app.mOpenMenus.size(), 2u);
        return menu;
    }

    std::unique_ptr<Image> dialogImage;
};

class CountingConfirm : public ConfirmMenu {
public:
    CountingConfirm() : ConfirmMenu(L"T", L"X", L"ok", L"cancel", nullptr) {}
    // Counts the call and then lets the real confirmation run, so the dialog still closes as
    // usual.
    void Confirm() override
    {
        ++mConfirmed;
        ConfirmMenu::Confirm();
    }
    int mConfirmed = 0;
};

} // namespace

TEST_F(DialogsTest, APopupPlaysItsIntroThenItsOutroBeforeItGoes)
{
    auto* popup = new PopupMenu(dialogImage.get());
    ShowMenu(popup);
    const int id = popup->mId;
    EXPECT_NE(FindChild<OverlayAnimation>(popup), nullptr) << "the intro runs";
    // The limit ends the loop if the intro never removes itself; the check after it then fails.
    for (int i = 0; i < 100 && FindChild<OverlayAnimation>(popup); ++i)
        app.Step();
    EXPECT_EQ(FindChild<OverlayAnimation>(popup), nullptr) << "the intro removed itself";
    EXPECT_FLOAT_EQ(popup->mOpacity, 1.0f);

    // The first removal only starts the outro. The popup stays in the dialog list until that has
    // finished.
    popup->RemoveSelf();
    EXPECT_TRUE(Shown(popup)) << "the outro plays first";
    EXPECT_NE(popup->mOutro, nullptr);
    // Cleared so that the outro goes on even when another menu is in front; a paused popup would
    // never finish it and never go.
    EXPECT_FALSE(popup->mPauseWhenBehind);
    EXPECT_TRUE(StepUntilGone(id));
}

TEST_F(DialogsTest, ASecondRemovalDuringTheOutroOrAHiddenPopupGoesAtOnce)
{
    auto* popup = new PopupMenu(dialogImage.get());
    ShowMenu(popup);
    popup->RemoveSelf();
    ASSERT_TRUE(Shown(popup));
    // With the outro already running, a second removal means now: it does not wait and does not
    // start another.
    popup->RemoveSelf();
    EXPECT_FALSE(Shown(popup));

    auto* hidden = new PopupMenu(dialogImage.get());
    ShowMenu(hidden);
    // Nobody could see the outro of a hidden popup, so it is skipped.
    hidden->SetVisible(false);
    hidden->RemoveSelf();
    EXPECT_FALSE(Shown(hidden));
    app.Step();
}

TEST_F(DialogsTest, EmptyIntroAndOutroScriptsEndAtOnce)
{
    // Both animations are over as soon as they start. A popup that waited for a later end signal
    // would hang here.
    LoadScripts("<animations><animation name=\"popup_intro\"/><animation name=\"popup_outro\"/></animations>");
    auto* popup = new PopupMenu(dialogImage.get());
    ShowMenu(popup);
    const int id = popup->mId;
    EXPECT_EQ(FindChild<OverlayAnimation>(popup), nullptr) << "no overlay is left covering the screen";
    popup->RemoveSelf();
    EXPECT_FALSE(Shown(popup)) << "nothing to wait for: the popup goes";
    EXPECT_TRUE(StepUntilGone(id, 5));
}

TEST_F(DialogsTest, ADialogCrossFadesFromTheWidgetBelowAndBack)
{
    // This image is what selects the cross-fade in place of the popup animations.
    gImageMap().Set(L"Dialog", dialogImage.get());
    auto* under = new Menu(dialogImage.get(), false, true);
    ShowMenu(under);
    auto* dialog = new DialogMenu(under);
    // State 2 is also the value before the dialog is shown, so it does not prove that a fade has
    // taken place.
    EXPECT_EQ(dialog->mFadeState, 2);
    EXPECT_FALSE(dialog->mAnimated);
    ShowMenu(dialog);
    const int id = dialog->mId;
    EXPECT_EQ(dialog->mFadeState, 1);
    EXPECT_TRUE(MouseBlocked(dialog)) << "no input while fading in";
    // The widget below stops drawing itself, because its snapshot stands in for it during the
    // fade.
    EXPECT_TRUE(under->mFlagsMod.mRemoveFlags & WidgetFlags::Draw);
    ASSERT_NE(dialog->mUnderSnapshot, nullptr);
    // Being a child of the lower snapshot, the dialog's snapshot disappears with it when that one
    // is hidden.
    EXPECT_EQ(dialog->mDialogSnapshot->mParent, dialog->mUnderSnapshot);
    for (int i = 0; i < 100 && dialog->mFadeState == 1; ++i)
        app.Step();
    EXPECT_EQ(dialog->mFadeState, 2);
    EXPECT_FALSE(MouseBlocked(dialog));
    EXPECT_FALSE(dialog->mUnderSnapshot->mVisible);
    EXPECT_FALSE(dialog->mFlagsMod.mRemoveFlags & WidgetFlags::Draw) << "the real dialog draws";
    EXPECT_TRUE(under->mFlagsMod.mRemoveFlags & WidgetFlags::Draw) << "the widget below stays hidden";

    // Closing shows the snapshots again and fades back in state 3; the dialog goes only at the end
    // of that.
    dialog->HandleAction(L"close", L"", 0);
    EXPECT_EQ(dialog->mFadeState, 3);
    EXPECT_TRUE(dialog->mUnderSnapshot->mVisible);
    EXPECT_TRUE(StepUntilGone(id));
    EXPECT_FALSE(under->mFlagsMod.mRemoveFlags & WidgetFlags::Draw) << "the widget below draws again";
}

TEST_F(DialogsTest, ClosingWhileFadingInFadesBackAtOnceAndAGoneWidgetBelowIsLeftAlone)
{
    gImageMap().Set(L"Dialog", dialogImage.get());
    auto* under = new Menu(dialogImage.get(), false, true);
    ShowMenu(under);
    auto* dialog = new DialogMenu(under);
    ShowMenu(dialog);
    const int id = dialog->mId;
    ASSERT_EQ(dialog->mFadeState, 1);
    // No need to wait for state 2: the fade turns round from where it is.
    dialog->Close();
    EXPECT_EQ(dialog->mFadeState, 3);

    const int underId = under->mId;
    under->RemoveSelf();
    // The update carries out the deletion. The dialog must then finish its fade without touching
    // the widget it had hidden.
    app.Step();
    ASSERT_EQ(FindLiveWidget(underId), nullptr) << "deleted meanwhile";
    EXPECT_TRUE(StepUntilGone(id));
}

TEST_F(DialogsTest, OkConfirmsCloseOnlyClosesAndOtherActionsDoNothing)
{
    struct Case {
        const wchar_t* action;
        int confirmed;
        bool closes;
    };
    // "ok" confirms and closes, "close" skips the confirmation, and an unknown action must leave
    // the dialog open without an outro.
    for (const Case& c : {Case{L"ok", 1, true}, Case{L"close", 0, true}, Case{L"launch-rocket", 0, false}}) {
        auto* confirm = new CountingConfirm();
        EXPECT_EQ(*confirm->FindVariable(L"ok-text"), L"ok");
        ShowMenu(confirm);
        confirm->HandleAction(c.action, L"", 0);
        EXPECT_EQ(confirm->mConfirmed, c.confirmed) << c.action;
        // A plain dialog closes through its popup outro.
        EXPECT_EQ(confirm->mOutro != nullptr, c.closes) << c.action;
        // The dialog left open needs two removals, one to start the outro and one to cut it short.
        // The others are already in their outro, so one is enough.
        if (!c.closes)
            confirm->RemoveSelf();
        confirm->RemoveSelf();
        app.Step();
    }
}

TEST_F(DialogsTest, ANoticeWithoutItsTextsOpensWithEmptyOnes)
{
    // The notice adds "_title" and "_text" to its name to find its texts. Only the second is set,
    // so the title falls back to an empty string and not to a missing variable.
    gLocalizedTextMap().Set(L"dialogs_test_text", L"Body");
    auto* notice = new NoticeMenu(L"dialogs_test", nullptr, L"menu");
    EXPECT_EQ(*notice->FindVariable(L"title"), L"");
    EXPECT_EQ(*notice->FindVariable(L"text"), L"Body");
    EXPECT_EQ(*notice->FindVariable(L"text-font"), L"menu");
    // Compares addresses: the notice must use the shared definition itself.
    EXPECT_EQ(notice->mDefinition, &GetAnimationDefinition(L"notice_menu"));
    ShowMenu(notice);
    EXPECT_TRUE(Shown(notice));
    EXPECT_EQ(app.mForegroundMenu, notice);
}

TEST_F(DialogsTest, TheQuitConfirmationTakesTheKeysAsItsAnswers)
{
    // Never shown, so Confirm is called directly and must work without an open dialog.
    ConfirmQuitMenu quit;
    EXPECT_EQ(*quit.FindVariable(L"ok-text"), L"quit_confirm");
    EXPECT_EQ(*quit.FindVariable(L"cancel-text"), L"quit_cancel");
    EXPECT_FALSE(app.mShutdown);
    quit.Confirm();
    EXPECT_TRUE(app.mShutdown);
}

TEST_F(DialogsTest, ANoticeFromAScriptWaitsOverItsMenuThatKeepsRunning)
{
    Menu* menu = ShowAsking("");
    auto* notice = dynamic_cast<NoticeMenu*>(app.mOpenMenus.back());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(app.mForegroundMenu, notice);
    // A menu behind another one pauses while this flag is set. The script's menu has to keep
    // running to notice that the notice has closed.
    EXPECT_FALSE(menu->mPauseWhenBehind) << "cleared while the notice is up";
    EXPECT_FALSE(menu->IsPaused());
    EXPECT_EQ(menu->FindVariable(L"after"), nullptr) << "the script waits";
    // The notice may be deleted while the loop below steps, so its id is taken first.
    const int noticeId = notice->mId;
    notice->Close();
    EXPECT_TRUE(StepUntilGone(noticeId));
    EXPECT_TRUE(menu->mPauseWhenBehind) << "restored";
    // The define after the notice has run, which shows that the script resumed once the notice was
    // gone.
    ASSERT_NE(menu->FindVariable(L"after"), nullptr);
    EXPECT_EQ(app.mForegroundMenu, menu);
}

TEST_F(DialogsTest, ANoticeThatLetsTheScriptContinueNeitherWaitsNorUnpauses)
{
    // With continue set the script does not wait for the notice, so the menu has no reason to stay
    // awake and pauses behind it as usual.
    Menu* menu = ShowAsking(" continue=\"true\"");
    EXPECT_NE(dynamic_cast<NoticeMenu*>(app.mOpenMenus.back()), nullptr);
    EXPECT_NE(menu->FindVariable(L"after"), nullptr) << "the script went on at once";
    EXPECT_TRUE(menu->mPauseWhenBehind);
    EXPECT_TRUE(menu->IsPaused()) << "behind the notice";
}
