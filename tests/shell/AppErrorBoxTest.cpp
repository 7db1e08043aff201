// A data file's syntax error reaches the player through the application's error box.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/MessageBox.h"
#include "resources/Parser.h"
#include "shell/VeltoAppBase.h"
#include "support/TempFolder.h"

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

}  // namespace
