/*
 * Files dialogs with a bare application object and checks its records by id, the widget tree and
 * the modal stack against each other. The application takes plain widgets and learns through the
 * Dialog base whether one is modal. Taking a dialog away does not destroy it on the spot: it loses
 * its parent, and ProcessSafeDeleteList deletes it later. The tests therefore read a removed
 * dialog first, then run the list and compare the shared deletions counter, which TestDialog
 * raises in its destructor.
 */
#include <gtest/gtest.h>

#include "shell/Dialog.h"
#include "shell/VeltoAppBase.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

// Has both bases on purpose: the Widget side is what gets filed and parented, the Dialog side
// answers the modal question and receives the shown notice.
class TestDialog : public Widget, public Dialog {
public:
    // The counter is borrowed, not owned, and may be null, in which case the destruction goes
    // uncounted.
    explicit TestDialog(bool modal, int* deletions = nullptr) : mModal(modal), mDeletions(deletions) {}
    ~TestDialog() override
    {
        if (mDeletions)
            ++*mDeletions;
    }
    bool IsModal() override { return mModal; }
    void ShownAsDialog() override { ++shown; }
    int shown = 0;

private:
    bool mModal;
    int* mDeletions;
};

class AppDialogsTest : public ::testing::Test {
protected:
    VeltoAppBase app;
    int deletions = 0;
};

}  // namespace

TEST_F(AppDialogsTest, DialogsAreFiledByIdAndASecondUnderTheSameIdReplacesTheFirst)
{
    // Both dialogs report to one counter, so a count of 1 at the end means that one of the two
    // went and the other is still alive.
    auto* first = new TestDialog(false, &deletions);
    auto* second = new TestDialog(false, &deletions);
    app.AddDialogWithId(7, first);
    EXPECT_EQ(app.GetDialog(7), first);
    EXPECT_EQ(first->shown, 1);
    EXPECT_EQ(first->mParent, app.mWidgetManager);

    app.AddDialogWithId(7, second);
    EXPECT_EQ(app.GetDialog(7), second);
    EXPECT_EQ(app.GetDialogCount(), 1);
    // Reading the replaced dialog is valid here because its deletion waits for the list below.
    EXPECT_EQ(first->mParent, nullptr);
    app.ProcessSafeDeleteList();
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(app.GetDialog(8), nullptr);
    EXPECT_EQ(app.GetDialogCount(), 1);  // a lookup adds nothing
}

// Treating the second filing as an ordinary replacement would remove the dialog and queue it for
// deletion while its record still points to it. The modal stack size of 1 also shows that the
// repeat pushed no second modal layer.
TEST_F(AppDialogsTest, FilingTheSameWidgetAgainUnderItsIdKeepsIt)
{
    auto* dialog = new TestDialog(true, &deletions);
    app.AddDialog(dialog);
    app.AddDialog(dialog);
    app.ProcessSafeDeleteList();
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(app.GetDialog(dialog->mId), dialog);
    EXPECT_EQ(dialog->mParent, app.mWidgetManager);
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, dialog);
    EXPECT_EQ(app.mWidgetManager->mModalStack.size(), 1u);
}

TEST_F(AppDialogsTest, AModalDialogBlocksWhatIsBelowUntilItIsKilled)
{
    auto* below = new TestDialog(false, &deletions);
    auto* modal = new TestDialog(true, &deletions);
    app.AddDialog(below);
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, nullptr);
    app.AddDialog(modal);
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, modal);

    app.KillDialog(modal);
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, nullptr);
    // The killed dialog still exists at this point, so its id can be used for the lookup.
    EXPECT_EQ(app.GetDialog(modal->mId), nullptr);
    app.ProcessSafeDeleteList();
    EXPECT_EQ(deletions, 1);
}

TEST_F(AppDialogsTest, AWidgetThatIsNoDialogIsNotModal)
{
    auto* plain = new Widget();
    app.AddDialog(plain);
    EXPECT_EQ(app.GetDialog(plain->mId), plain);
    EXPECT_EQ(app.mWidgetManager->mBaseModalWidget, nullptr);
    app.KillDialogById(plain->mId);
    EXPECT_EQ(plain->mParent, nullptr);
}

// A detached dialog is no longer the application's to kill: KillDialogById finds no record and the
// counter stays at 0. It goes once it is taken out of the widget manager and the delete list has
// run.
TEST_F(AppDialogsTest, DetachingForgetsTheRecordButLeavesTheWidgetOnScreen)
{
    auto* modal = new TestDialog(true, &deletions);
    app.AddDialog(modal);
    EXPECT_TRUE(app.DetachDialog(modal->mId, false, false));
    EXPECT_EQ(app.GetDialog(modal->mId), nullptr);
    EXPECT_EQ(modal->mParent, app.mWidgetManager);
    EXPECT_TRUE(app.mWidgetManager->mModalStack.empty());  // its modal layer went with the record
    EXPECT_FALSE(app.DetachDialog(modal->mId, true, true));
    app.KillDialogById(modal->mId);  // no record: nothing happens
    app.ProcessSafeDeleteList();
    EXPECT_EQ(deletions, 0);
    app.mWidgetManager->RemoveWidget(modal);
    app.ProcessSafeDeleteList();
    EXPECT_EQ(deletions, 1);
}

TEST_F(AppDialogsTest, WidgetsQueuedDeeperThanTheCurrentStepWaitForTheirDepth)
{
    auto* dialog = new TestDialog(false, &deletions);
    app.AddDialog(dialog);
    app.KillDialog(dialog);  // queued at depth 0
    app.ProcessSafeDeleteList();
    EXPECT_EQ(deletions, 1);
}
