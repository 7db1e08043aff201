/*
 * Checks the crash windows and the upload of a crash report, without a real window or an outside
 * server. The layouts and the request text are built as plain values and compared with tables and
 * golden files. The dialog is then driven from Open through OnCommand, OnTimer or a scripted Run,
 * with HeadlessCrashUi noting what was opened and LoopbackHttpServer taking the requests. Host,
 * report, user text, demo path and transfer are global state, so values set by one test would
 * reach the next unless they are put back.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/Buffer.h"
#include "shell/CrashCatcher.h"
#include "shell/CrashDialogs.h"
#include "shell/HTTPTransfer.h"
#include "shell/VeltoAppBase.h"
#include "support/LoopbackHttpServer.h"
#include "support/TempFolder.h"

namespace {

// One expected control. app and host are the two flags given to LayoutCrashWindow, and enabled is
// the state the control must have under them.
struct Place {
    CrashWindowKind kind;
    bool app, host;
    int id;
    int x, y, width, height;
    bool enabled;
};

TEST(CrashDialogLayout, ControlsStandWhereTheTablesSay)
{
    using K = CrashWindowKind;
    // With a host two buttons share the row: 8 + 188 + 8 = 204 is the left edge of the second, and
    // 204 + 188 = 392 is the right edge of the 384 wide text above. Without a host the close
    // button takes the whole 384. Without an app the send and continue buttons stay in place but
    // are disabled.
    const Place places[] = {
        {K::Report, true, true, kCrashHeaderText, 8, 8, 384, 84, true},
        {K::Report, true, true, kCrashReportText, 8, 92, 384, 168, true},
        {K::Report, true, true, kCrashSendReport, 8, 268, 188, 24, true},
        {K::Report, true, true, kCrashCloseNow, 204, 268, 188, 24, true},
        {K::Report, false, true, kCrashSendReport, 8, 268, 188, 24, false},
        {K::Report, true, false, kCrashCloseNow, 8, 268, 384, 24, true},
        {K::SubmitInfo, true, true, kCrashInfoText, 8, 8, 384, 84, true},
        {K::SubmitInfo, true, true, kCrashDescription, 8, 92, 384, 168, true},
        {K::SubmitInfo, true, true, kCrashContinue, 8, 268, 188, 24, true},
        {K::SubmitInfo, false, true, kCrashContinue, 8, 268, 188, 24, false},
        {K::SubmitInfo, true, true, kCrashAbort, 204, 268, 188, 24, true},
        {K::Progress, true, true, kCrashProgressText, 24, 10, 224, 24, true},
        {K::Progress, true, true, kCrashProgressAbort, 72, 36, 96, 22, true},
    };
    for (const Place& p : places) {
        const CrashWindowLayout layout = LayoutCrashWindow(p.kind, p.app, p.host, "report");
        // Find gives null for a control the window doesn't have. The ASSERT stops the test there,
        // because the lines after it read through the pointer.
        const CrashControl* control = layout.Find(p.id);
        ASSERT_NE(control, nullptr) << p.id;
        EXPECT_EQ(control->x, p.x) << p.id;
        EXPECT_EQ(control->y, p.y) << p.id;
        EXPECT_EQ(control->width, p.width) << p.id;
        EXPECT_EQ(control->height, p.height) << p.id;
        EXPECT_EQ(control->enabled, p.enabled) << p.id;
    }
    const CrashWindowLayout report = LayoutCrashWindow(K::Report, true, false, "the report");
    // A missing host removes the send button altogether, while a missing app only disables it.
    EXPECT_EQ(report.Find(kCrashSendReport), nullptr);
    EXPECT_EQ(report.className, "SEHWindow");
    EXPECT_EQ(report.title, L"Fatal Error!");
    EXPECT_EQ(report.Find(kCrashHeaderText)->text, L"An unexpected error has occured!");
    EXPECT_EQ(report.Find(kCrashReportText)->text, L"the report");
    EXPECT_TRUE(report.Find(kCrashReportText)->verticalScroll);
    const CrashWindowLayout info = LayoutCrashWindow(K::SubmitInfo, true, true);
    EXPECT_EQ(info.className, "SubmitInfoWindow");
    EXPECT_EQ(info.x, 80);
    EXPECT_FALSE(info.Find(kCrashDescription)->readOnly);
    EXPECT_TRUE(info.Find(kCrashDescription)->focus);
    const CrashWindowLayout progress = LayoutCrashWindow(K::Progress, true, true);
    EXPECT_EQ(progress.className, "SEHProgressWindow");
    EXPECT_EQ(progress.clientWidth, 240);
    EXPECT_EQ(progress.clientHeight, 64);
    EXPECT_FALSE(progress.Find(kCrashProgressText)->multiLine);
}

std::string Golden(const std::string& name, const std::string& actual)
{
    const std::string path = std::string(TOLVANE_FIXTURES) + "/shell/" + name;
    // With the variable set, the actual text is written first and then read back, so the
    // comparison passes with whatever was produced and the fixture becomes the new reference.
    if (std::getenv("TOLVANE_UPDATE_GOLDENS"))
        WriteFileBytes(path, actual);
    return ReadFileBytes(path);
}

TEST(CrashUpload, RequestByteForByte)
{
    CrashUploadTexts texts;
    // The names are not in alphabetical order, so the golden file also pins the order in which the
    // fields are written.
    texts.fields = {{"b", "second"}, {"a", "first"}};
    texts.product = "Tolvane";
    texts.version = "1.0";
    texts.title = "Exception at 0002:00001234";
    texts.report = "Exception: Access Violation\r\n";
    texts.host = "reports.example:8080";
    const std::string plain = BuildCrashUploadRequest(texts);
    EXPECT_EQ(plain, Golden("crash_upload.txt", plain));
    // demoBytes is still empty here: this pins the request for a demo that is wanted but has no
    // content.
    texts.attachDemo = true;
    const std::string noFile = BuildCrashUploadRequest(texts);
    EXPECT_EQ(noFile, Golden("crash_upload_empty_demo.txt", noFile));
    // The length is given because the text holds a zero byte: 4 + 1 + 5 = 10. Without it the
    // string would end after "demo".
    texts.demoBytes = std::string("demo\0bytes", 10);
    const std::string withFile = BuildCrashUploadRequest(texts);
    EXPECT_EQ(withFile, Golden("crash_upload_demo.txt", withFile));
}

TEST(CrashUpload, DemoFileIsReadWhole)
{
    TempFolder folder;
    Buffer buffer;
    // Old content shows what a failed load does: the three bytes must still be there afterwards.
    buffer.SetData(reinterpret_cast<const uint8_t*>("old"), 3);
    gCrashDemoPath() = folder.File("missing.dmo");
    EXPECT_FALSE(LoadCrashDemoFile(buffer));
    EXPECT_EQ(buffer.GetByteLength(), 3);
    // Six bytes with a zero and a CR LF pair. Reading as a C string would stop after "a", and
    // translating line ends would change the length.
    WriteFileBytes(folder.File("game.dmo"), std::string("a\0b\r\nc", 6));
    gCrashDemoPath() = folder.File("game.dmo");
    EXPECT_TRUE(LoadCrashDemoFile(buffer));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.GetData()), 6), std::string("a\0b\r\nc", 6));
    gCrashDemoPath().clear();
}

// Each test gets a fresh mApp. A living VeltoAppBase is what gCrashApp points to, and the send
// button is enabled only with an app.
class CrashDialogTest : public ::testing::Test {
protected:
    // Runs after the test body, when its dialog, ui and server are already destroyed, while mApp
    // still lives.
    void TearDown() override
    {
        gHTTPTransfer().Reset();
        gCrashUploadHost().clear();
        gCrashUserText().clear();
    }
    VeltoAppBase mApp;
};

TEST_F(CrashDialogTest, WithoutAnUploadHostOnlyCloseNow)
{
    HeadlessCrashUi ui;
    ui.mEchoReport = false;
    CrashDialog dialog(ui);
    dialog.Open();
    // No steps are scripted, and Run must still come back.
    dialog.Run();
    ASSERT_EQ(ui.mOpened.size(), 1u);
    EXPECT_EQ(ui.mOpened[0].Find(kCrashSendReport), nullptr);
    EXPECT_EQ(ui.mOpened[0].Find(kCrashCloseNow)->width, 384);
}

TEST_F(CrashDialogTest, ProgressDotsCountToNineAndStartAgain)
{
    // The server has no reply to give and keeps the connection open, so the transfer is still
    // pending while the timer ticks are counted.
    LoopbackHttpServer server({}, LoopbackHttpServer::AfterReply::KeepOpen);
    gCrashUploadHost() = server.Target();
    HeadlessCrashUi ui;
    ui.mEchoReport = false;
    CrashDialog dialog(ui);
    dialog.Open();
    dialog.OnCommand(kCrashSendReport);
    dialog.OnCommand(kCrashContinue);
    ASSERT_EQ(ui.mOpened.back().kind, CrashWindowKind::Progress);
    EXPECT_EQ(ui.GetText(kCrashProgressText), L"Please Wait");
    // Each tick adds one " .", so nine ticks give nine dots. The tenth goes back to the bare text.
    for (int i = 0; i < 9; ++i)
        dialog.OnTimer(1);
    EXPECT_EQ(ui.GetText(kCrashProgressText), L"Please Wait . . . . . . . . .");
    dialog.OnTimer(1);
    EXPECT_EQ(ui.GetText(kCrashProgressText), L"Please Wait");
    // Abort ends the transfer, even one that the upload thread has not sent yet;
    // a poll after it ends the dialog.
    dialog.OnCommand(kCrashProgressAbort);
    while (!dialog.Done()) {
        dialog.OnTimer(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(gHTTPTransfer().GetResult(), HTTPTransfer::kAborted);
}

TEST_F(CrashDialogTest, NotFoundOffersRetryAndRetrySendsAgain)
{
    LoopbackHttpServer server({"HTTP/1.1 404 Not Found\r\n\r\n"});
    gCrashUploadHost() = server.Target();
    gCrashReport() = "the report";
    // The first list is the script of commands with the text typed for each, the second the
    // answers to the retry boxes: yes once, then no. That makes two requests and two boxes.
    HeadlessCrashUi ui({{kCrashSendReport, L""}, {kCrashContinue, L"it broke \u2192 here"}}, {true, false});
    ui.mEchoReport = false;
    CrashDialog dialog(ui);
    dialog.Open();
    dialog.Run();
    EXPECT_EQ(ui.mRetryBoxes, (std::vector<std::wstring>{L"Failed to connect to server.", L"Failed to connect to server."}));
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0], requests[1]);
    EXPECT_NE(requests[0].find("name=\"usertext\"\r\n\r\nit broke ? here\r\n"), std::string::npos);
    EXPECT_NE(requests[0].find("\r\nHost: " + server.Target() + "\r\n"), std::string::npos);
}

TEST_F(CrashDialogTest, ADoneUploadEndsTheDialog)
{
    LoopbackHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"});
    gCrashUploadHost() = server.Target();
    HeadlessCrashUi ui({{kCrashSendReport, L""}, {kCrashContinue, L""}});
    ui.mEchoReport = false;
    CrashDialog dialog(ui);
    dialog.Open();
    dialog.Run();
    EXPECT_TRUE(ui.mRetryBoxes.empty());
    ASSERT_EQ(server.Requests().size(), 1u);
    // An empty user text still sends its field: the blank line after the header is followed at
    // once by the line end of an empty value.
    EXPECT_NE(server.Requests()[0].find("name=\"usertext\"\r\n\r\n\r\n"), std::string::npos);
}

TEST_F(CrashDialogTest, AbortAndCloseEndTheDialog)
{
    // The three scripts leave from the first window, by the abort button of the second, and by a
    // close request to the second. The first entry spells out its type because the compiler takes
    // the list's element type from it.
    for (const std::vector<HeadlessCrashUi::Step>& script :
         {std::vector<HeadlessCrashUi::Step>{{kCrashCloseNow, L""}}, {{kCrashSendReport, L""}, {kCrashAbort, L""}},
          {{kCrashSendReport, L""}, {kCrashCloseRequest, L""}}}) {
        // A host has to be set or the send button of the later scripts would not exist. No upload
        // starts, as the last window opened is not the progress window.
        gCrashUploadHost() = "127.0.0.1:1";
        HeadlessCrashUi ui(script);
        ui.mEchoReport = false;
        CrashDialog dialog(ui);
        dialog.Open();
        dialog.Run();
        EXPECT_TRUE(dialog.Done());
        EXPECT_NE(ui.mOpened.back().kind, CrashWindowKind::Progress);
    }
}

}  // namespace
