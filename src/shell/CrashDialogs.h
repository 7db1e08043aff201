#pragma once
// The crash windows: the report ("SEHWindow"), and, when an upload server is set,
// the user's description ("SubmitInfoWindow"), the progress of the upload
// ("SEHProgressWindow") and a retry box when it fails. They run on the faulting
// thread; the upload is built and handed to gHTTPTransfer() on a thread of its own.
//
// Sections: layouts (one function, the places and styles of every control);
// CrashUi (the form the windows take: SDL message boxes with a display, a headless
// one without); CrashDialog (the steps between the windows and their two timers);
// the upload request.
//
// No fonts are assigned to the controls (the system font stays); the layouts still
// name the font each control would take.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class Buffer;

// ---- layouts ----

enum class CrashWindowKind { Report, SubmitInfo, Progress };
enum class CrashFont { Small, Large, Header, Report };

enum CrashControlId {
    kCrashHeaderText = 1,
    kCrashReportText,
    kCrashSendReport,
    kCrashCloseNow,
    kCrashInfoText,
    kCrashDescription,
    kCrashContinue,
    kCrashAbort,
    kCrashProgressText,
    kCrashProgressAbort,
};

struct CrashControl {
    int id = 0;
    bool button = false;
    std::wstring text;
    int x = 0, y = 0, width = 0, height = 0;
    bool readOnly = true;
    bool multiLine = true;
    bool border = false;
    bool verticalScroll = false;
    bool enabled = true;
    bool focus = false;
    CrashFont font = CrashFont::Header;
};

struct CrashWindowLayout {
    CrashWindowKind kind = CrashWindowKind::Report;
    std::string className;
    std::wstring title;
    int x = 0, y = 0, clientWidth = 0, clientHeight = 0;
    std::vector<CrashControl> controls;

    const CrashControl* Find(int id) const;
};

CrashWindowLayout LayoutCrashWindow(CrashWindowKind kind, bool haveApp, bool haveUploadHost,
                                    const std::string& report = std::string());

// ---- the form ----

constexpr int kCrashNoInput = 0;
constexpr int kCrashCloseRequest = -1;

class CrashUi {
public:
    virtual ~CrashUi() = default;
    // Shows a window (the one shown before is hidden first by the dialog).
    virtual void Open(const CrashWindowLayout& layout) = 0;
    virtual void Hide(CrashWindowKind kind) = 0;
    virtual void SetText(int control, const std::wstring& text) = 0;
    virtual std::wstring GetText(int control) = 0;
    // Waits up to ms for the user: the id of a pressed button, kCrashCloseRequest
    // for the current window's close box, or kCrashNoInput.
    virtual int WaitForInput(int ms) = 0;
    // The retry box; true for Retry.
    virtual bool AskRetry(const std::wstring& text, const std::string& caption) = 0;
};

// Without a display: the report goes to stderr, and each window then answers from
// the script (button presses in order, and the description typed before Continue);
// with an empty script the window closes. Keeps what it was shown, for tests.
class HeadlessCrashUi : public CrashUi {
public:
    struct Step {
        int press = kCrashCloseRequest;
        std::wstring description;  // typed into the description box first
    };
    explicit HeadlessCrashUi(std::vector<Step> script = {}, std::vector<bool> retryAnswers = {});

    void Open(const CrashWindowLayout& layout) override;
    void Hide(CrashWindowKind kind) override;
    void SetText(int control, const std::wstring& text) override;
    std::wstring GetText(int control) override;
    int WaitForInput(int ms) override;
    bool AskRetry(const std::wstring& text, const std::string& caption) override;

    std::vector<CrashWindowLayout> mOpened;
    std::vector<std::wstring> mRetryBoxes;
    std::map<int, std::wstring> mTexts;
    bool mEchoReport = true;

private:
    std::vector<Step> mScript;
    size_t mNext = 0;
    std::vector<bool> mRetryAnswers;
    size_t mNextAnswer = 0;
    std::optional<CrashWindowKind> mShown;
};

// The form ShowCrashWindow uses: the given one (tests), else SDL message boxes when
// a display is there, else a headless one.
void SetCrashUiForTests(CrashUi* ui);

// ---- the steps ----

class CrashDialog {
public:
    explicit CrashDialog(CrashUi& ui);
    ~CrashDialog();

    void Open();
    void OnCommand(int control);
    void OnClose();
    // Timer 0 (every 20 ms) polls the transfer, timer 1 (every second) moves the dots.
    void OnTimer(int timer);
    bool Done() const { return mDone; }
    // The message loop until the dialog is done, with the timers on the real clock.
    void Run();

private:
    void StartSubmitThread();

    CrashUi& mUi;
    CrashWindowKind mCurrent = CrashWindowKind::Report;
    bool mDone = false;
    int mDotCounter = 0;
    std::thread mSubmitThread;
};

// Stores report and title in gCrashReport/gCrashTitle, runs the dialog; returns when it closes.
void ShowCrashWindow(const std::string& report, const std::string& title);

// ---- the upload ----

struct CrashUploadTexts {
    std::map<std::string, std::string> fields;
    std::string product;
    std::string version;
    std::string userText;
    std::string title;
    std::string report;
    std::string host;
    bool attachDemo = false;
    std::string demoBytes;
};
std::string BuildCrashUploadRequest(const CrashUploadTexts& texts);
// The request from the application and the crash globals, sent through gHTTPTransfer().
void SubmitReportThread();
// Reads gCrashDemoPath() through the pack-file calls; the buffer stays as it was
// when the file cannot be opened.
bool LoadCrashDemoFile(Buffer& buffer);
