/*
 * Checks how message boxes are answered without a person present, and when a real one could be
 * shown. An installed hook receives the request and supplies the result; in headless mode the text
 * goes to stderr and a fixed answer comes back. The environment decides the rest, so each test
 * sets the variables it depends on.
 */
#include "platform/MessageBox.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MessageBox, HookCapturesTheRequestAndAnswers)
{
    std::vector<MessageBoxRequest> seen;
    SetMessageBoxHook([&](const MessageBoxRequest& request) {
        seen.push_back(request);
        return MessageBoxResult::Retry;
    });
    const MessageBoxResult result = ShowMessageBox("Connection Failed", "Could not connect.", MessageBoxIcon::Warning,
                                                   MessageBoxButtons::RetryCancel);
    // The hook refers to the local vector, so it is removed before any assertion can leave the
    // test early.
    SetMessageBoxHook(nullptr);
    EXPECT_EQ(result, MessageBoxResult::Retry);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].mCaption, "Connection Failed");
    EXPECT_EQ(seen[0].mText, "Could not connect.");
    EXPECT_EQ(seen[0].mIcon, MessageBoxIcon::Warning);
    EXPECT_EQ(seen[0].mButtons, MessageBoxButtons::RetryCancel);
}

TEST(MessageBox, HeadlessGoesToStderrWithoutBlocking)
{
    ScopedEnv headless("TOLVANE_HEADLESS", "1");
    // A display is named on purpose: the headless setting has to win over it.
    ScopedEnv display("DISPLAY", ":0");
    EXPECT_FALSE(CanShowMessageBoxes());
    ::testing::internal::CaptureStderr();
    const MessageBoxResult ok = ShowMessageBox("FATAL ERROR", "Something broke", MessageBoxIcon::Error);
    const MessageBoxResult retry =
        ShowMessageBox("Connection Failed", "again?", MessageBoxIcon::Warning, MessageBoxButtons::RetryCancel);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, MessageBoxResult::Ok);
    EXPECT_EQ(retry, MessageBoxResult::Cancel); // a headless retry question never loops
    EXPECT_NE(err.find("[FATAL ERROR] Something broke"), std::string::npos) << err;
    EXPECT_NE(err.find("[Connection Failed] again?"), std::string::npos) << err;
}

TEST(MessageBox, DisplayDetection)
{
    // These three are cleared so that DISPLAY alone decides the first two answers.
    ScopedEnv headless("TOLVANE_HEADLESS", nullptr);
    ScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    {
        ScopedEnv display("DISPLAY", nullptr);
        EXPECT_FALSE(CanShowMessageBoxes());
    }
    {
        ScopedEnv display("DISPLAY", ":5");
        EXPECT_TRUE(CanShowMessageBoxes());
        // The offscreen driver shows nothing to a user, so it overrules the display that was
        // enough one line earlier.
        ScopedEnv offscreen("SDL_VIDEODRIVER", "offscreen");
        EXPECT_FALSE(CanShowMessageBoxes());
    }
}
