// The crash windows, their steps and the report upload.

#include "shell/CrashDialogs.h"

#include <chrono>
#include <cstdio>

#include "platform/MessageBox.h"
#include "resources/PakInterface.h"
#include "base/Buffer.h"
#include "shell/CrashCatcher.h"
#include "shell/HTTPTransfer.h"
#include "base/StringUtils.h"
#include "shell/VeltoAppBase.h"

namespace {

// Walks the user through up to three crash windows and posts the report over HTTP on request.
// ShowCrashWindow stores report and title in the crash globals, picks a form and runs CrashDialog,
// a state machine whose mCurrent says which window the input belongs to. LayoutCrashWindow
// describes each window as plain data, so the SDL and headless forms get the same controls.
// Continue puts the description into gCrashUserText and starts a thread that gathers the globals
// into a request; after that the dialog learns the outcome only by polling gHTTPTransfer, so the
// globals have to be set before the thread starts.
CrashUi* gTestUi = nullptr;

constexpr size_t kMaxDescription = 8191;
// The dashes here belong to the boundary itself; the body puts two more in front of it for each
// part, and two behind it to end the last one.
const char* const kBoundary = "---------------------------7d3e1f30eec";

// Gives a read-only, multi-line control, from the defaults of CrashControl; callers change the
// flags afterwards where a window needs something else, and Button starts from it too.
CrashControl Edit(int id, std::wstring text, int x, int y, int width, int height, CrashFont font)
{
    CrashControl control;
    control.id = id;
    control.text = std::move(text);
    control.x = x;
    control.y = y;
    control.width = width;
    control.height = height;
    control.font = font;
    return control;
}

CrashControl Button(int id, const wchar_t* text, int x, int y, int width, int height, CrashFont font,
                    bool enabled = true)
{
    CrashControl control = Edit(id, text, x, y, width, height, font);
    control.button = true;
    control.readOnly = false;
    control.multiLine = false;
    control.enabled = enabled;
    return control;
}

void Place(CrashWindowLayout& layout, const char* className, const wchar_t* title, int at, int width, int height)
{
    layout.className = className;
    layout.title = title;
    layout.x = layout.y = at;
    layout.clientWidth = width;
    layout.clientHeight = height;
}

// Characters the narrow texts cannot hold become '?', so a description never vanishes.
std::string NarrowDescription(const std::wstring& text)
{
    std::string narrow;
    // Each character gives exactly one byte, so the limit holds for both: U+00E9 stays as byte
    // 0xE9, U+20AC becomes '?', and whatever follows the first 8,191 characters is dropped.
    for (size_t i = 0; i < text.size() && i < kMaxDescription; ++i)
        narrow += text[i] <= 0xFF ? static_cast<char>(text[i]) : '?';
    return narrow;
}

// SDL message boxes: each window with buttons is one modal box; the progress window
// has none and only lets time pass while the upload runs.
class SdlCrashUi : public CrashUi {
public:
    void Open(const CrashWindowLayout& layout) override
    {
        // The box itself appears only in WaitForInput; clearing mAsked allows one box for the
        // newly opened window.
        mLayout = layout;
        mAsked = false;
    }
    // Nothing to take down: a modal box has already gone by the time WaitForInput returns its
    // answer.
    void Hide(CrashWindowKind) override {}
    void SetText(int control, const std::wstring& text) override { mTexts[control] = text; }
    std::wstring GetText(int control) override { return mTexts[control]; }
    int WaitForInput(int ms) override
    {
        // Sleeping for the given time keeps the loop in Run from spinning, and lets its timers
        // poll the transfer while no box is up.
        if (mLayout.kind == CrashWindowKind::Progress || mAsked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return kCrashNoInput;
        }
        mAsked = true;
        std::string text;
        std::vector<std::string> labels;
        std::vector<int> ids;
        for (const CrashControl& control : mLayout.controls) {
            // Labels and ids grow in step, so the index of the pressed label also finds its
            // control id. Disabled buttons are left out of both: with an upload host but no
            // application, the report box offers Close Now alone, and index 0 means
            // kCrashCloseNow.
            if (control.button && control.enabled) {
                labels.push_back(WideToUtf8(control.text));
                ids.push_back(control.id);
            } else if (!control.button) {
                text += WideToUtf8(control.text) + "\n\n";
            }
        }
        const int pressed = ShowButtonBox(WideToUtf8(mLayout.title), text, labels);
        // An index outside the list means that no button was chosen, and counts as the close box.
        return pressed >= 0 && pressed < static_cast<int>(ids.size()) ? ids[static_cast<size_t>(pressed)]
                                                                      : kCrashCloseRequest;
    }
    bool AskRetry(const std::wstring& text, const std::string& caption) override
    {
        return ShowMessageBox(caption, WideToUtf8(text), MessageBoxIcon::Error, MessageBoxButtons::RetryCancel) ==
               MessageBoxResult::Retry;
    }

private:
    CrashWindowLayout mLayout;
    bool mAsked = false;
    std::map<int, std::wstring> mTexts;
};

}  // namespace

// ---- layouts ----

const CrashControl* CrashWindowLayout::Find(int id) const
{
    // The result points into this layout's own vector, so it lasts only as long as the layout and
    // its controls stay unchanged. Null is a normal answer, as for kCrashSendReport in a layout
    // made without an upload host.
    for (const CrashControl& control : controls)
        if (control.id == id)
            return &control;
    return nullptr;
}

// The two flags act differently: without an upload host the Send Report button is absent, while
// without an application it is there but disabled, as Continue is. The report text matters to the
// Report window alone.
CrashWindowLayout LayoutCrashWindow(CrashWindowKind kind, bool haveApp, bool haveUploadHost, const std::string& report)
{
    CrashWindowLayout layout;
    layout.kind = kind;
    switch (kind) {
    case CrashWindowKind::Report: {
        Place(layout, "SEHWindow", L"Fatal Error!", 64, 400, 300);
        layout.controls.push_back(Edit(kCrashHeaderText, gCrashHeaderText(), 8, 8, 384, 84, CrashFont::Header));
        CrashControl text = Edit(kCrashReportText, WidenString(report), 8, 92, 384, 168, CrashFont::Report);
        text.border = true;
        text.verticalScroll = true;
        layout.controls.push_back(text);
        // The buttons share the row: width = (49 - n) * 8 / n.
        const int count = haveUploadHost ? 2 : 1;
        // Two buttons get (49 - 2) * 8 / 2 = 188 each, at x = 8 and x = 188 + 16 = 204; a single
        // one gets 48 * 8 = 384. Either way the row ends at 392, in line with the text above.
        const int width = (49 - count) * 8 / count;
        if (haveUploadHost)
            layout.controls.push_back(
                Button(kCrashSendReport, L"Send Report", 8, 268, width, 24, CrashFont::Header, haveApp));
        layout.controls.push_back(
            Button(kCrashCloseNow, L"Close Now", count == 2 ? width + 16 : 8, 268, width, 24, CrashFont::Header));
        break;
    }
    case CrashWindowKind::SubmitInfo: {
        Place(layout, "SubmitInfoWindow", L"Error Details", 80, 400, 300);
        layout.controls.push_back(Edit(kCrashInfoText, gSubmitInfoText(), 8, 8, 384, 84, CrashFont::Header));
        CrashControl description = Edit(kCrashDescription, L"", 8, 92, 384, 168, CrashFont::Small);
        description.readOnly = false;
        description.border = true;
        description.verticalScroll = true;
        description.focus = true;
        layout.controls.push_back(description);
        layout.controls.push_back(Button(kCrashContinue, L"Continue", 8, 268, 188, 24, CrashFont::Header, haveApp));
        layout.controls.push_back(Button(kCrashAbort, L"Abort", 204, 268, 188, 24, CrashFont::Header));
        break;
    }
    case CrashWindowKind::Progress: {
        Place(layout, "SEHProgressWindow", L"Submitting Report", 64, 240, 64);
        CrashControl text = Edit(kCrashProgressText, L"Please Wait", 24, 10, 224, 24, CrashFont::Large);
        text.multiLine = false;
        layout.controls.push_back(text);
        layout.controls.push_back(Button(kCrashProgressAbort, L"Abort", 72, 36, 96, 22, CrashFont::Small));
        break;
    }
    }
    return layout;
}

// ---- the headless form ----

HeadlessCrashUi::HeadlessCrashUi(std::vector<Step> script, std::vector<bool> retryAnswers)
    : mScript(std::move(script)), mRetryAnswers(std::move(retryAnswers))
{
}

// Texts are copied by control id and outlive the window, so GetText still works after Hide.
// Opening SubmitInfo again would reset the description to its empty text.
void HeadlessCrashUi::Open(const CrashWindowLayout& layout)
{
    mOpened.push_back(layout);
    mShown = layout.kind;
    for (const CrashControl& control : layout.controls)
        mTexts[control.id] = control.text;
    if (layout.kind == CrashWindowKind::Report && mEchoReport) {
        std::fprintf(stderr, "[%s]\n%s\n", WideToUtf8(layout.title).c_str(),
                     WideToUtf8(mTexts[kCrashReportText]).c_str());
        std::fflush(stderr);
    }
}

void HeadlessCrashUi::Hide(CrashWindowKind kind)
{
    // Hiding a window other than the one on show changes nothing, so a late Hide(Report) does not
    // clear the state of a later window.
    if (mShown == kind)
        mShown.reset();
}

void HeadlessCrashUi::SetText(int control, const std::wstring& text) { mTexts[control] = text; }

std::wstring HeadlessCrashUi::GetText(int control) { return mTexts[control]; }

int HeadlessCrashUi::WaitForInput(int ms)
{
    // Steps are used up one per call, whichever window is showing. For example, a press of
    // kCrashSendReport followed by kCrashContinue with a description reaches the progress window
    // with that text already stored.
    if (mNext < mScript.size()) {
        const Step& step = mScript[mNext++];
        if (!step.description.empty())
            mTexts[kCrashDescription] = step.description;
        return step.press;
    }
    // With the script used up, the progress window waits like a patient user, so the transfer can
    // reach a result. Any other window closes, as otherwise Run would never end.
    if (mShown == CrashWindowKind::Progress) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return kCrashNoInput;
    }
    return kCrashCloseRequest;
}

bool HeadlessCrashUi::AskRetry(const std::wstring& text, const std::string&)
{
    mRetryBoxes.push_back(text);
    // Each box takes the next answer; once they run out the reply is false, so a script without
    // answers gives up at the first failed upload.
    return mNextAnswer < mRetryAnswers.size() && mRetryAnswers[mNextAnswer++];
}

// Only the pointer is kept: the form stays the caller's and has to outlive every ShowCrashWindow
// call that uses it. Null brings back the automatic choice.
void SetCrashUiForTests(CrashUi* ui) { gTestUi = ui; }

// ---- the steps ----

CrashDialog::CrashDialog(CrashUi& ui) : mUi(ui) {}

CrashDialog::~CrashDialog()
{
    // Destroying a std::thread that is still joinable ends the process through std::terminate, so
    // closing the dialog waits for the submit thread to return.
    if (mSubmitThread.joinable())
        mSubmitThread.join();
}

void CrashDialog::Open()
{
    mCurrent = CrashWindowKind::Report;
    mUi.Open(LayoutCrashWindow(CrashWindowKind::Report, gCrashApp.load() != nullptr, !gCrashUploadHost().empty(),
                               gCrashReport()));
}

void CrashDialog::StartSubmitThread()
{
    // On a retry the previous thread object is still joinable even if its work is over, and
    // assigning over it would call std::terminate; it is joined first.
    if (mSubmitThread.joinable())
        mSubmitThread.join();
    mSubmitThread = std::thread([] {
        // Declared first so that it covers the whole of SubmitReportThread. The lambda captures
        // nothing: the thread works from the globals and never touches the dialog.
        CrashThreadStack stack;
        SubmitReportThread();
    });
}

// Only ids of the current window count; kCrashContinue while the report shows does nothing. The
// application and host are checked again here although the layout already disables or omits the
// buttons, because a scripted form can press any id.
void CrashDialog::OnCommand(int control)
{
    const bool haveApp = gCrashApp.load() != nullptr;
    switch (mCurrent) {
    case CrashWindowKind::Report:
        if (control == kCrashSendReport && haveApp && !gCrashUploadHost().empty()) {
            mUi.Hide(CrashWindowKind::Report);
            mCurrent = CrashWindowKind::SubmitInfo;
            mUi.Open(LayoutCrashWindow(CrashWindowKind::SubmitInfo, haveApp, true));
        } else if (control == kCrashCloseNow) {
            mDone = true;
        }
        break;
    case CrashWindowKind::SubmitInfo:
        if (control == kCrashContinue && haveApp) {
            mUi.Hide(CrashWindowKind::SubmitInfo);
            // Stored before StartSubmitThread, since the new thread reads it. The window is hidden
            // by now, so a form has to keep its texts past Hide. A retry sends this same text
            // again.
            gCrashUserText() = NarrowDescription(mUi.GetText(kCrashDescription));
            mCurrent = CrashWindowKind::Progress;
            mDotCounter = 0;
            mUi.Open(LayoutCrashWindow(CrashWindowKind::Progress, haveApp, true));
            StartSubmitThread();
        } else if (control == kCrashAbort) {
            mDone = true;
        }
        break;
    case CrashWindowKind::Progress:
        if (control == kCrashProgressAbort)
            gHTTPTransfer().Abort();
        break;
    }
}

void CrashDialog::OnClose()
{
    // Closing the progress window does not end the dialog at once; it stays until a poll in
    // OnTimer reports the end of the transfer.
    if (mCurrent == CrashWindowKind::Progress)
        gHTTPTransfer().Abort();  // the next poll sees the aborted transfer
    else
        mDone = true;
}

void CrashDialog::OnTimer(int timer)
{
    if (mCurrent != CrashWindowKind::Progress || mDone)
        return;
    if (timer == 1) {
        ++mDotCounter;
        std::wstring text = L"Please Wait";
        // The dots run from none to nine and start over: tick 1 shows one, tick 9 nine, tick 10
        // none.
        for (int i = 0; i < mDotCounter % 10; ++i)
            text += L" .";
        mUi.SetText(kCrashProgressText, text);
        return;
    }
    const int result = gHTTPTransfer().GetResult();
    switch (result) {
    // Idle counts as waiting, because the submit thread first builds the whole request, demo file
    // included, and polls may come before it calls SendRequest.
    case HTTPTransfer::kIdle:
    case HTTPTransfer::kPending:
        return;
    case HTTPTransfer::kDone:
    case HTTPTransfer::kAborted:
        mDone = true;
        return;
    default:
        // Comes before the new thread starts, so that it acts on the failed transfer and not on
        // the one the retry begins.
        gHTTPTransfer().Reset();
        if (mUi.AskRetry(gConnectFailedText(), "Connection Failed"))
            StartSubmitThread();
        else
            mDone = true;
        return;
    }
}

void CrashDialog::Run()
{
    using Clock = std::chrono::steady_clock;
    auto next0 = Clock::now() + std::chrono::milliseconds(20);
    auto next1 = Clock::now() + std::chrono::milliseconds(1000);
    bool progressShown = false;
    while (!mDone) {
        const bool progress = mCurrent == CrashWindowKind::Progress;
        // Both timers start afresh when the progress window is first seen, however long the user
        // spent on the earlier windows. The pass that handles Continue skips the timers, as
        // progressShown is still false then.
        if (progress && !progressShown) {
            next0 = Clock::now() + std::chrono::milliseconds(20);
            next1 = Clock::now() + std::chrono::milliseconds(1000);
            progressShown = true;
        }
        int wait = 20;
        if (progress) {
            const auto until = std::min(next0, next1) - Clock::now();
            // Sleeps until the nearer timer is due; an overdue timer would give a negative time,
            // which becomes 0.
            wait = static_cast<int>(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(until).count()));
        }
        const int input = mUi.WaitForInput(wait);
        if (input == kCrashCloseRequest)
            OnClose();
        else if (input != kCrashNoInput)
            OnCommand(input);
        if (mCurrent == CrashWindowKind::Progress && progressShown) {
            const auto now = Clock::now();
            if (now >= next1) {
                OnTimer(1);
                // Counted from the planned time, so the dots keep their one-second beat, while the
                // poll below counts from now and lets missed polls go.
                next1 += std::chrono::milliseconds(1000);
            }
            if (now >= next0) {
                OnTimer(0);
                next0 = now + std::chrono::milliseconds(20);
            }
        }
    }
}

void ShowCrashWindow(const std::string& report, const std::string& title)
{
    // The globals come first: CrashDialog::Open takes the report text from gCrashReport, and the
    // upload later reads both.
    gCrashReport() = report;
    gCrashTitle() = title;
    // Declared before the dialog so that it is destroyed after it; the dialog holds a reference to
    // the form. Stays empty when a test form is set.
    std::unique_ptr<CrashUi> own;
    CrashUi* ui = gTestUi;
    if (!ui) {
        if (CanShowMessageBoxes())
            own = std::make_unique<SdlCrashUi>();
        else
            own = std::make_unique<HeadlessCrashUi>();
        ui = own.get();
    }
    CrashDialog dialog(*ui);
    dialog.Open();
    dialog.Run();
    ui->Hide(CrashWindowKind::Report);
}

// ---- the upload ----

std::string BuildCrashUploadRequest(const CrashUploadTexts& texts)
{
    // The body is completed before any header is written, because Content-Length needs its exact
    // size in bytes. Fields from the application come first, in the name order of the map, then
    // the fixed parts and the demo.
    const std::string boundary = kBoundary;
    std::string body;
    for (const auto& [name, value] : texts.fields)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    const std::pair<const char*, const std::string*> parts[] = {
        {"prod", &texts.product},         {"version", &texts.version}, {"usertext", &texts.userText},
        {"errortitle", &texts.title},     {"errortext", &texts.report},
    };
    for (const auto& [name, value] : parts)
        body += "--" + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n" + "\r\n" + *value +
                "\r\n";
    if (texts.attachDemo) {
        body += "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"demofile\"; filename=\"zorbin.dmo\"\r\n"
                "Content-Type: application/octet-stream\r\n"
                "\r\n";
        // Appended as a std::string with its length, so zero bytes in the demo go through whole.
        body += texts.demoBytes;
        body += "\r\n";
    }
    body += "--" + boundary + "--\r\n";

    std::string request = "POST /vastel_error.php HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=" + boundary;
    request += "\r\nUser-Agent: Mozilla/4.0 (compatible; zorbin)\r\n";
    request += "Host: " + texts.host + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    request += "Connection: close\r\n";
    request += "\r\n";
    return request + body;
}

bool LoadCrashDemoFile(Buffer& buffer)
{
    PakStream* stream = PakFOpen(gCrashDemoPath().c_str(), "rb");
    if (!stream)
        return false;
    PakFSeek(stream, 0, SEEK_END);
    const long length = PakFTell(stream);
    PakFSeek(stream, 0, SEEK_SET);
    // A length of zero or below gives an empty string and skips the read, yet the function still
    // returns true with an empty buffer: true means that the file was opened, not that it held
    // data.
    std::string bytes(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    const int got = bytes.empty() ? 0 : PakFRead(bytes.data(), 1, static_cast<int>(bytes.size()), stream);
    PakFClose(stream);
    buffer.Clear();
    // Passes on the count actually read, so a short read does not add the zero filling at the end
    // of the string.
    buffer.SetData(reinterpret_cast<const uint8_t*>(bytes.data()), got > 0 ? got : 0);
    return true;
}

void SubmitReportThread()
{
    VeltoAppBase* app = gCrashApp.load();
    if (!app)
        return;
    CrashUploadTexts texts;
    app->FillCrashReportFields(texts.fields);
    texts.product = app->mProdName;
    texts.version = app->mProductVersion;
    texts.userText = gCrashUserText();
    texts.title = gCrashTitle();
    texts.report = gCrashReport();
    texts.host = gCrashUploadHost();
    texts.attachDemo = gAttachDemoFile;
    if (texts.attachDemo) {
        Buffer demo;
        // The result is not needed: a file that cannot be opened leaves the new buffer empty, and
        // the length check below covers that as well as an empty file.
        LoadCrashDemoFile(demo);
        if (demo.GetByteLength() > 0)
            texts.demoBytes.assign(reinterpret_cast<const char*>(demo.GetData()),
                                   static_cast<size_t>(demo.GetByteLength()));
    }
    gHTTPTransfer().SendRequest(BuildCrashUploadRequest(texts));
}
