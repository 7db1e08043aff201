// Menus through the application's dialog list and widget manager: a menu over a menu
// (pause, mouse block, focus and foreground back on removal), pause-when-behind, focus
// loss, typed codes, placement, removal before attach, transitions and the title screen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MenuTestSupport.h"
#include "animation/TitleScreen.h"

// Takes one menu from the front to behind and back again. Show returns with the menu already
// attached, so the foreground, focus and open list can be checked straight after it, without a
// step in between.
TEST_F(MenuTest, AMenuOverAMenuPausesAndBlocksItUntilItGoes)
{
    Menu* first = Show(new Menu(nullptr, false, false));
    auto* counter = new Counter();
    first->AddWidget(counter);
    EXPECT_EQ(app.mForegroundMenu, first);
    EXPECT_TRUE(first->mHasFocus);
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, first);
    app.Step();
    EXPECT_EQ(counter->mUpdates, 1);

    Menu* second = Show(new Menu(nullptr, true, false));
    EXPECT_EQ(app.mForegroundMenu, second);
    EXPECT_EQ(app.mOpenMenus, (std::list<Menu*>{first, second}));
    EXPECT_TRUE(first->IsPaused());
    EXPECT_TRUE(counter->IsPaused());
    EXPECT_TRUE(MouseBlocked(first));
    // mBlockedFlags remembers which flags the block itself put into the remove mask, so that
    // lifting the block takes out just those.
    EXPECT_EQ(first->mBlockedFlags, WidgetFlags::AllowMouse);
    EXPECT_FALSE(second->IsPaused());
    // Three steps leave the count at the 1 it had reached before the second menu came.
    app.Step(3);
    EXPECT_EQ(counter->mUpdates, 1) << "the subtree of the menu behind stops";

    second->RemoveSelf();
    // Removal takes the dialog out of the list at once, but the object is deleted later, in Step,
    // so its mId can still be read here.
    EXPECT_EQ(app.GetDialog(second->mId), nullptr);
    EXPECT_EQ(app.mForegroundMenu, first);
    EXPECT_TRUE(first->mHasFocus);
    EXPECT_FALSE(first->IsPaused());
    EXPECT_FALSE(MouseBlocked(first));
    EXPECT_EQ(first->mBlockedFlags, 0);
    EXPECT_EQ(app.mOpenMenus, (std::list<Menu*>{first}));
    // The count goes from 1 to 2, so the three steps missed while paused are not made up.
    app.Step();
    EXPECT_EQ(counter->mUpdates, 2);
}

// The first menu already takes AllowMouse away by its own mask when the second one covers it. The
// block then has nothing to add and records 0, so lifting it leaves the flag where the menu put
// it. Without that record, the removal would give the mouse back to a menu that had refused it.
TEST_F(MenuTest, TheBlockKeepsARemoveMaskTheMenuHadOfItsOwn)
{
    Menu* first = Show(new Menu(nullptr, false, false));
    first->mFlagsMod.mRemoveFlags |= WidgetFlags::AllowMouse;
    Menu* second = Show(new Menu(nullptr, false, false));
    EXPECT_EQ(first->mBlockedFlags, 0);
    second->RemoveSelf();
    EXPECT_TRUE(MouseBlocked(first)) << "its own mask stays";
}

// With the switch off, a covered menu is neither paused nor blocked and its children keep running:
// two steps give two updates.
TEST_F(MenuTest, AMenuThatDoesNotPauseWhenBehindKeepsRunning)
{
    Menu* first = Show(new Menu(nullptr, false, false));
    first->SetPauseWhenBehind(false);
    auto* counter = new Counter();
    first->AddWidget(counter);
    Show(new Menu(nullptr, false, false));
    EXPECT_FALSE(first->IsPaused());
    EXPECT_FALSE(MouseBlocked(first));
    app.Step(2);
    EXPECT_EQ(counter->mUpdates, 2);
    // Turning the switch on also acts on a menu that is already behind; no change of foreground is
    // needed.
    first->SetPauseWhenBehind(true);
    EXPECT_TRUE(MouseBlocked(first)) << "the block follows the switch";
}

TEST_F(MenuTest, FocusLossPausesEveryMenuButTheTitleScreen)
{
    auto* title = new TitleScreen(nullptr);
    Show(title);
    Menu* front = Show(new Menu(nullptr, false, false));
    // The argument true means the focus was lost. mPauseCount holds the losses that no regain has
    // balanced yet.
    app.UpdatePauseForFocus(true);
    EXPECT_EQ(app.mPauseCount, 1);
    EXPECT_TRUE(front->IsPaused()) << "even the foreground menu";
    EXPECT_TRUE(MouseBlocked(front));
    // The title screen is behind another menu here too, so neither its place nor the focus loss
    // pauses it.
    EXPECT_FALSE(title->IsPaused());
    app.UpdatePauseForFocus(false);
    EXPECT_EQ(app.mPauseCount, 0);
    EXPECT_FALSE(front->IsPaused());
    EXPECT_FALSE(MouseBlocked(front));
    EXPECT_TRUE(front->mIsForeground);
    // The count stops at 0. If it fell to -1, the next loss would only bring it back to 0 and the
    // menus would run on without the focus.
    app.UpdatePauseForFocus(false);
    EXPECT_EQ(app.mPauseCount, 0) << "a regain without a loss counts nothing";
}

// The pause switch is turned off and on again around the second Show, which checks the returned
// previous values: true, the default, and then false.
TEST_F(MenuTest, APressOnAMenuBehindBringsItToTheFront)
{
    Menu* first = Show(new Menu(nullptr, false, false));
    EXPECT_TRUE(first->SetPauseWhenBehind(false));  // the previous value
    Menu* second = Show(new Menu(nullptr, false, false));
    // The first menu is behind by now, so this call pauses it at once and sets up the state that
    // the press has to undo.
    EXPECT_FALSE(first->SetPauseWhenBehind(true));
    ASSERT_TRUE(first->IsPaused());
    // The call goes straight to the menu, so the AllowMouse flag it lost while behind plays no
    // part.
    first->MouseDown(5, 5, 1);
    EXPECT_EQ(app.mForegroundMenu, first);
    EXPECT_FALSE(first->IsPaused());
    EXPECT_FALSE(MouseBlocked(first));
    // The two menus swap roles: the second still has its switch at the default and is paused as
    // soon as it is behind.
    EXPECT_TRUE(second->IsPaused());
}

// Typed characters pass through a window of eight. Nothing is sent until it is full; from then on
// each character drops the oldest one and sends the window again. For 123456789 the eighth
// character sends 12345678 and the ninth sends 23456789, and sixteen characters give 16 - 8 + 1 =
// 9 codes.
TEST_F(MenuTest, TheLastEightTypedCharactersGoToTheTypedCodes)
{
    Menu* menu = Show(new Menu(nullptr, false, false));
    struct Case {
        std::wstring typed;
        std::vector<std::wstring> codes;
    };
    const Case cases[] = {
        {L"abcdefg", {}},
        {L"abcdefghabcdefgh", {L"abcdefgh", L"bcdefgha", L"cdefghab", L"defghabc", L"efghabcd", L"fghabcde",
                               L"ghabcdef", L"habcdefg", L"abcdefgh"}},
        {L"123456789", {L"12345678", L"23456789"}},
    };
    for (const Case& c : cases) {
        app.mCodes.clear();
        // The same menu serves all cases, so its window must start empty. Otherwise the seven
        // letters left by the first case would join the first letter of the next and send
        // abcdefga.
        menu->mTypedKeys.clear();
        // The characters enter through the widget manager and reach the menu because it has the
        // focus.
        for (wchar_t ch : c.typed)
            app.mWidgetManager->KeyChar(ch);
        EXPECT_EQ(app.mCodes, c.codes) << std::string(c.typed.begin(), c.typed.end());
    }
}

TEST_F(MenuTest, PlacementBySizeAndBackground)
{
    struct Case {
        int width, height;
        bool centered;
        Rect expected;
    };
    // Centring in 1280 by 720 gives (1280 - 300) / 2 = 490 across and (720 - 201) / 2 = 259.5
    // down, which has to come out as 260, not cut to 259. A menu without an image covers the whole
    // screen.
    const Case cases[] = {
        {300, 201, true, Rect(490, 260, 300, 201)},
        {300, 201, false, Rect(0, 0, 300, 201)},
        {0, 0, false, Rect(0, 0, 1280, 720)},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Image> image(c.width ? Background(c.width, c.height) : nullptr);
        // The menu is never shown: the constructor alone sets place and size.
        Menu menu(image.get(), false, c.centered);
        EXPECT_EQ(Rect(static_cast<int>(menu.mX), static_cast<int>(menu.mY), menu.mWidth, menu.mHeight), c.expected)
            << c.width << (c.centered ? " centred" : "");
        // The unique_ptr owns the image, so the menu lets go of it before both are destroyed.
        menu.SetImage(nullptr);
    }
    // The second argument puts a menu above others by raising both its priority and its depth to
    // 2.
    Menu onTop(nullptr, true, false);
    EXPECT_EQ(onTop.mPriority, 2);
    EXPECT_EQ(onTop.mDepth, 2);
}

TEST_F(MenuTest, AMenuRemovedBeforeItIsShownNeverTakesTheFocusAndLeavesNoRecord)
{
    Menu* first = Show(new Menu(nullptr, false, false));
    auto* gone = new Menu(nullptr, false, false);
    // The id is kept because the menu is deleted in the Step below, after which the pointer must
    // not be read.
    const int id = gone->mId;
    gone->RemoveSelf();
    // Showing a menu that was already removed is allowed and must change nothing: the first menu
    // keeps the foreground, the focus, the modal base and its place as the sole open menu.
    ShowMenu(gone);
    EXPECT_EQ(app.GetDialog(id), nullptr);
    EXPECT_EQ(app.mForegroundMenu, first);
    EXPECT_TRUE(first->mHasFocus);
    EXPECT_EQ(app.mOpenMenus, (std::list<Menu*>{first}));
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, first);
    app.Step();
    EXPECT_EQ(FindLiveWidget(id), nullptr) << "deleted after the loop step";
}

TEST_F(MenuTest, CollectedMenusAreKilledTogether)
{
    Menu* first = Show(new Menu(nullptr, false, false));
    Menu* second = Show(new Menu(nullptr, false, false));
    // Collecting marks the menus that are open now. The one shown afterwards is not among them, so
    // a new screen can come up before the old ones are killed.
    app.CollectOpenMenus();
    Menu* kept = Show(new Menu(nullptr, false, false));
    const int firstId = first->mId, secondId = second->mId;
    app.KillCollectedMenus();
    EXPECT_EQ(app.GetDialog(firstId), nullptr);
    EXPECT_EQ(app.GetDialog(secondId), nullptr);
    EXPECT_EQ(app.mOpenMenus, (std::list<Menu*>{kept}));
    EXPECT_TRUE(app.mClosingMenus.empty());
    EXPECT_EQ(app.mForegroundMenu, kept);
}

// One of two collected menus is removed and deleted before the kill. The kill must pass over it
// and still close the other, leaving both lists empty.
TEST_F(MenuTest, ACollectedMenuThatWentMeanwhileIsNotKilledAgain)
{
    Menu* first = Show(new Menu(nullptr, false, false));
    Menu* second = Show(new Menu(nullptr, false, false));
    app.CollectOpenMenus();
    second->RemoveSelf();
    app.Step();  // deleted
    const int firstId = first->mId;
    app.KillCollectedMenus();  // ASan reports a read of the deleted menu
    EXPECT_EQ(app.GetDialog(firstId), nullptr);
    EXPECT_TRUE(app.mOpenMenus.empty());
    EXPECT_TRUE(app.mClosingMenus.empty());
}

// The pause of 3 outlasts the first step but not the five taken in total, so the transition is
// still listed after one step and gone after four more. Step also runs the delete list, so by then
// the object itself is deleted.
TEST_F(MenuTest, ATransitionWithoutANextScreenPlaysOverTheFrozenScreenAndGoes)
{
    LoadScripts("<animations><animation name=\"fade\"><pause time=\"3\"/></animation></animations>");
    Show(new Menu(nullptr, false, false));
    auto* transition = new Transition(L"fade", nullptr, true);
    const int id = transition->mId;
    // The screenshot is there as soon as the transition is constructed, before it is shown, and is
    // as wide as the screen.
    ASSERT_NE(transition->FindObjectByName(L"screenshot"), nullptr);
    EXPECT_EQ(transition->FindObjectByName(L"screenshot")->mImage->mWidth, 1280);
    EXPECT_EQ(transition->mDepth, 1);
    ShowMenu(transition);
    app.Step();
    EXPECT_EQ(app.GetDialog(id), transition) << "still playing";
    app.Step(4);
    EXPECT_EQ(app.GetDialog(id), nullptr);
    EXPECT_EQ(FindLiveWidget(id), nullptr);
    EXPECT_EQ(app.mOpenMenus.size(), 1u);
}

// The constructor files the next screen, so it is in the dialog list before ShowMenu gets the
// transition. No script of that name is loaded, so one step is enough for the transition to leave
// and the next screen to take the foreground.
TEST_F(MenuTest, ATransitionFilesItsNextScreenBelowItself)
{
    auto* next = new Menu(nullptr, false, false);
    auto* transition = new Transition(L"no-such-script", next, false);
    EXPECT_EQ(app.GetDialog(next->mId), next) << "filed before the transition is shown";
    ShowMenu(transition);
    app.Step();
    EXPECT_EQ(app.mForegroundMenu, next) << "a transition without its script uncovers at once";
    EXPECT_EQ(app.mOpenMenus, (std::list<Menu*>{next}));
}

TEST_F(MenuTest, AnInterpreterMenuPlaysItsScript)
{
    InterpreterMenu menu(L"menu-test-script");
    // Comparing addresses shows that the menu uses the shared definition and not a copy. No script
    // is loaded here: a lookup of an unknown name enters an empty definition, and later lookups
    // return the same one.
    EXPECT_EQ(menu.mDefinition, &GetAnimationDefinition(L"menu-test-script"));
}

namespace {

// Counts the calls of LoadingComplete in place of the title screen's own reaction to them.
class RecordingTitle : public TitleScreen {
public:
    RecordingTitle() : TitleScreen(nullptr) {}
    void LoadingComplete() override { ++mCompleted; }
    int mCompleted = 0;
};

// Hands the application a recording title screen and keeps a plain pointer to it for the test.
class TitleApp : public MenuApp {
public:
    Widget* CreateTitleScreen() override { return mMade = new RecordingTitle(); }
    RecordingTitle* mMade = nullptr;
};

// A global, because the hook is a plain function and carries no pointer to a test.
std::vector<bool> gBoardPauses;
void RecordBoardPause(Board*, bool paused) { gBoardPauses.push_back(paused); }

} // namespace

TEST(StartScreenChain, WithoutTheLogoTheTitleComesAloneAndOneMadeAfterLoadingIsToldAtOnce)
{
    // Covers both orders: the title screen made while loading still runs, and made when it is
    // already over. Either way it must be told exactly once.
    for (bool loaded : {false, true}) {
        TitleApp app;
        app.mWidgetManager->GotAppFocus();
        app.mShowLogoScreen = false;
        app.mLoadingDone = loaded;
        app.mStartScreenStep = 100;
        app.ShowNextStartScreen();
        ASSERT_NE(app.mMade, nullptr);
        EXPECT_EQ(app.mStartScreen, app.mMade);
        EXPECT_EQ(app.GetDialog(app.mMade->mId), app.mMade);
        EXPECT_EQ(app.mMade->mCompleted, loaded ? 1 : 0);
        if (!loaded) {
            app.HandleLoadingDone();
            EXPECT_EQ(app.mMade->mCompleted, 1) << "told when loading ends";
        }
        app.mMade->Finish();
        EXPECT_EQ(app.mStartScreen, nullptr) << "left: the title screen is dropped";
        // Finish takes the title screen out of the dialog list, but no step has run, so mMade can
        // still be read.
        EXPECT_EQ(app.GetDialog(app.mMade->mId), nullptr);
    }
}

TEST(StartScreenChain, AShutdownAskedForDuringLoadingLeavesTheTitleScreenUntold)
{
    TitleApp app;
    app.mWidgetManager->GotAppFocus();
    app.mStartScreenStep = 100;
    app.ShowNextStartScreen();
    ASSERT_NE(app.mMade, nullptr);
    // With the request set first, HandleLoadingDone neither tells the title screen nor marks
    // loading as done.
    app.mShutdownRequested = true;
    app.HandleLoadingDone();
    EXPECT_EQ(app.mMade->mCompleted, 0);
    EXPECT_FALSE(app.mLoadingDone);
}

TEST(StartScreenChain, FocusChangesPauseTheBoardThroughItsHook)
{
    MenuApp app;
    gBoardPauses.clear();
    gBoardSetPausedHook = RecordBoardPause;
    app.UpdatePauseForFocus(true);
    EXPECT_TRUE(gBoardPauses.empty()) << "no board yet";
    app.mBoard = reinterpret_cast<Board*>(&app);  // only handed to the hook
    app.UpdatePauseForFocus(true);
    app.UpdatePauseForFocus(false);
    app.UpdatePauseForFocus(false);
    // The hook gets whether any loss is still open, not the argument of the call. The first loss
    // raised the count to 1 with no board to tell. The second makes it 2 and passes true, the
    // first regain leaves 1 and passes true again, and the last reaches 0 and passes false.
    EXPECT_EQ(gBoardPauses, (std::vector<bool>{true, true, false}));
    app.mPauseOnFocusLoss = false;
    app.UpdatePauseForFocus(true);
    EXPECT_EQ(gBoardPauses.size(), 3u) << "nothing when focus loss does not pause";
    // The pointer is no real board, so it is cleared before the application is destroyed. The hook
    // is global and would otherwise stay set for later tests.
    app.mBoard = nullptr;
    gBoardSetPausedHook = nullptr;
}
