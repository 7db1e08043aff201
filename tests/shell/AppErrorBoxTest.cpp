/*
 * Loads a malformed XML file through the parser and follows the error until it becomes a message
 * box of the application. A hook stands in for the real box and records caption and text. A key
 * marked as held in the widget manager shows whether the clean-up after the box has run, and on
 * which thread.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "platform/window/VirtualKeys.h"
#include "resources/Parser.h"
#include "shell/VeltoAppBase.h"
#include "support/TempFolder.h"
#include "widgets/WidgetManager.h"

namespace {

class AppErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook is global and holds this fixture's pointer, so TearDown must take it out before
        // the fixture goes. Answering Ok at once keeps the test from waiting for a person.
        SetMessageBoxHook([this](const MessageBoxRequest& request) {
            mBoxes.push_back(request.mCaption + ": " + request.mText);
            return MessageBoxResult::Ok;
        });
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement.
        std::ofstream(mDir.File("bad.xml")) << "<a></b>";
    }
    void TearDown() override { SetMessageBoxHook(nullptr); }

    void LoadBadFile()
    {
        Parser parser;
        parser.LoadFile(mDir.File("bad.xml"));
    }

    TempFolder mDir;
    std::vector<std::string> mBoxes;
};

}  // namespace

TEST_F(AppErrorBoxTest, ADataFileErrorIsTheApplicationsErrorBox)
{
    VeltoAppBase app;
    app.mWidgetManager->mKeyDown[VirtualKey::Control] = true;
    LoadBadFile();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0], "FATAL ERROR: End 'b' Doesn't Match Start 'a' on Line 1 in File '" + mDir.File("bad.xml") + "'");
    // The clean-up after a box: keys held when it opened are forgotten.
    EXPECT_FALSE(app.mWidgetManager->mKeyDown[VirtualKey::Control]);

    // Once the program is ending no box is shown.
    app.mShutdown = true;
    LoadBadFile();
    EXPECT_EQ(mBoxes.size(), 1u);
}

// The box appears at once even from another thread, but the held key survives it, and the next
// loop step on the main thread clears it. The thread is joined before the boxes are read, so the
// two threads never touch the vector together.
TEST_F(AppErrorBoxTest, ABoxOfTheLoadingThreadLeavesItsCleanUpToTheMainThread)
{
    VeltoAppBase app;
    app.mPrimaryThreadId = std::this_thread::get_id();  // as Init records it
    app.mWidgetManager->mKeyDown[VirtualKey::Control] = true;
    std::thread([this] { LoadBadFile(); }).join();
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_TRUE(app.mWidgetManager->mKeyDown[VirtualKey::Control]);
    app.RunLoopStep(nullptr);
    EXPECT_FALSE(app.mWidgetManager->mKeyDown[VirtualKey::Control]);
}
