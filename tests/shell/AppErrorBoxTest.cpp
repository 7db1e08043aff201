// A data file's syntax error reaches the player through the application's error box.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageBox.h"
#include "resources/Parser.h"
#include "shell/VeltoAppBase.h"
#include "support/TempFolder.h"
#include "widgets/WidgetManager.h"

namespace {

class AppErrorBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHook([this](const MessageBoxRequest& r) {
            mBoxes.push_back(r.mCaption + ": " + r.mText);
            return MessageBoxResult::Ok;
        });
        std::filesystem::create_directories(mDir.File("properties"));
        WriteFileBytes(mDir.File("properties/t.xml"), "<a>\n<<\n</a>");
    }
    void TearDown() override { SetMessageBoxHook(nullptr); }

    TempFolder mDir;
    std::vector<std::string> mBoxes;
};

TEST_F(AppErrorBoxTest, ParserErrorsFollowTheApplicationsBoxRules)
{
    const std::string message = "Unexpected '<' on Line 2 in File 'properties/t.xml'";
    ScopedCurrentFolder cd(mDir.Path());
    {
        VeltoAppBase app;
        Parser().Load("t.xml");
        EXPECT_EQ(mBoxes, std::vector<std::string>{"FATAL ERROR: " + message});

        // A screensaver shows no box: the text goes to its error file.
        mBoxes.clear();
        app.mIsScreenSaver = true;
        Parser().Load("t.xml");
        EXPECT_TRUE(mBoxes.empty());
        EXPECT_NE(ReadFileBytes(mDir.File("ScrError.txt")).find(message), std::string::npos);

        // Once shut down, nothing is shown.
        app.mIsScreenSaver = false;
        app.mShutdown = true;
        Parser().Load("t.xml");
        EXPECT_TRUE(mBoxes.empty());
    }
    // Without the application the plain box is shown again.
    Parser().Load("t.xml");
    EXPECT_EQ(mBoxes, std::vector<std::string>{"FATAL ERROR: " + message});
}

TEST_F(AppErrorBoxTest, AnErrorOnTheLoadingThreadLeavesTheMainThreadsInputAlone)
{
    ScopedCurrentFolder cd(mDir.Path());
    VeltoAppBase app;
    app.mPrimaryThreadId = std::this_thread::get_id();
    app.mCtrlDown = true;
    app.mWidgetManager->mKeyDown[65] = true;
    std::thread([] { Parser().Load("t.xml"); }).join();
    EXPECT_EQ(mBoxes.size(), 1u);
    EXPECT_TRUE(app.mCtrlDown);
    EXPECT_TRUE(app.mWidgetManager->mKeyDown[65]);

    // The same box on the main thread clears them.
    Parser().Load("t.xml");
    EXPECT_EQ(mBoxes.size(), 2u);
    EXPECT_FALSE(app.mCtrlDown);
    EXPECT_FALSE(app.mWidgetManager->mKeyDown[65]);
}

}  // namespace
