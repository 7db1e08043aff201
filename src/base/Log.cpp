/*
 * Appends lines of UTF-16 text to a log file on the desktop, and turns DirectX result codes into
 * readable text. InitLog decides whether logging is on and where the file lies; until it has
 * succeeded, Log drops its text. One mutex guards the enabled flag, the path and the file writes,
 * so threads may log at the same time. WriteDebugOutput goes to the debug output instead and does
 * not depend on the flag.
 */
#include "base/Log.h"

#include "platform/DebugOutput.h"
#include "platform/LocalTime.h"
#include "platform/Paths.h"
#include "platform/ResultCodes.h"
#include "base/BaseGlobals.h"
#include "base/StringUtils.h"

#include <cstdarg>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Guards gLoggingEnabled and the string behind gLogPath(). It is not recursive, so code that holds
// it must not call Log, IsLoggingEnabled or GetLogPath.
std::mutex gLogLock;
bool gLoggingEnabled = false;

struct ResultText {
    uint32_t mCode;
    const char* mText;
};

// Searched from the top by GetDirectXErrorText, so if two names share one value the earlier entry
// supplies the text.
const ResultText kResultTexts[] = {
    {ResultCode::S_OK, "No error occurred."},
    {ResultCode::DSERR_ALLOCATED, "DSERR_ALLOCATED"},
    {ResultCode::DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED"},
    {ResultCode::DSERR_BADFORMAT, "DSERR_BADFORMAT"},
    {ResultCode::DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
    {ResultCode::DSERR_CONTROLUNAVAIL, "DSERR_CONTROLUNAVAIL"},
    {ResultCode::DSERR_GENERIC, "DSERR_GENERIC"},
    {ResultCode::DSERR_INVALIDCALL, "DSERR_INVALIDCALL"},
    {ResultCode::DSERR_NOAGGREGATION, "DSERR_NOAGGREGATION"},
    {ResultCode::DSERR_NODRIVER, "DSERR_NODRIVER"},
    {ResultCode::DSERR_NOINTERFACE, "DSERR_NOINTERFACE"},
    {ResultCode::DSERR_OTHERAPPHASPRIO, "DSERR_OTHERAPPHASPRIO"},
    {ResultCode::DSERR_PRIOLEVELNEEDED, "DSERR_PRIOLEVELNEEDED"},
    {ResultCode::DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"},
    {ResultCode::E_OUTOFMEMORY, "Direct3D could not allocate sufficient memory to complete the call."},
    {ResultCode::E_INVALIDARG, "An invalid parameter was passed to the returning function "},
    {ResultCode::D3DERR_OUTOFVIDEOMEMORY, "Direct3D does not have enough display memory to perform the operation."},
    {ResultCode::D3DERR_WRONGTEXTUREFORMAT, "The pixel format of the texture surface is not valid."},
    {ResultCode::D3DERR_UNSUPPORTEDCOLOROPERATION,
     "The device does not support a specified texture-blending operation for color values."},
    {ResultCode::D3DERR_UNSUPPORTEDCOLORARG,
     "The device does not support a specified texture-blending argument for color values."},
    {ResultCode::D3DERR_UNSUPPORTEDALPHAOPERATION,
     "The device does not support a specified texture-blending operation for the alpha channel."},
    {ResultCode::D3DERR_UNSUPPORTEDALPHAARG,
     "The device does not support a specified texture-blending argument for the alpha channel."},
    {ResultCode::D3DERR_TOOMANYOPERATIONS,
     "The application is requesting more texture-filtering operations than the device supports."},
    {ResultCode::D3DERR_CONFLICTINGTEXTUREFILTER, "The current texture filters cannot be used together."},
    {ResultCode::D3DERR_UNSUPPORTEDFACTORVALUE, "The device does not support the specified texture factor value."},
    {ResultCode::D3DERR_CONFLICTINGRENDERSTATE, "The currently set render states cannot be used together."},
    {ResultCode::D3DERR_UNSUPPORTEDTEXTUREFILTER, "The device does not support the specified texture filter."},
    {ResultCode::D3DERR_CONFLICTINGTEXTUREPALETTE,
     "The current textures cannot be used simultaneously. This generally occurs when a multitexture device "
     "requires that all palletized textures simultaneously enabled also share the same palette."},
    {ResultCode::D3DERR_DRIVERINTERNALERROR, "Internal driver error."},
    {ResultCode::D3DERR_NOTFOUND, "The requested item was not found."},
    {ResultCode::D3DERR_MOREDATA, "There is more data available than the specified buffer size can hold."},
    {ResultCode::D3DERR_DEVICELOST,
     "The device is lost and cannot be restored at the current time, so rendering is not possible."},
    {ResultCode::D3DERR_DEVICENOTRESET, "The device cannot be reset."},
    {ResultCode::D3DERR_NOTAVAILABLE, "This device does not support the queried technique."},
    {ResultCode::D3DERR_INVALIDDEVICE, "The requested device type is not valid."},
    {ResultCode::D3DERR_INVALIDCALL,
     "The method call is invalid. For example, a method's parameter may have an invalid value."},
    {ResultCode::D3DXERR_INVALIDDATA, "The data is invalid."},
};

} // namespace

void InitLog(bool loggingEnabled, const std::string& productName)
{
    // Looked up before taking the lock: the desktop lookup reads files.
    const std::string desktop = loggingEnabled ? GetDesktopFolder() : std::string();
    std::lock_guard<std::mutex> lock(gLogLock);
    // Without a desktop folder there is nowhere to write, so logging stays off even if it was
    // asked for. The path is then left as it was.
    gLoggingEnabled = loggingEnabled && !desktop.empty();
    if (gLoggingEnabled)
        gLogPath() = desktop + "/" + productName + ".log";
}

void DisableLog()
{
    std::lock_guard<std::mutex> lock(gLogLock);
    gLoggingEnabled = false;
}

bool IsLoggingEnabled()
{
    std::lock_guard<std::mutex> lock(gLogLock);
    return gLoggingEnabled;
}

std::string GetLogPath()
{
    // The path is copied into the return value while the lock is held; the reference from
    // gLogPath() must not leave it.
    std::lock_guard<std::mutex> lock(gLogLock);
    return gLogPath();
}

void Log(const std::wstring& text, bool stamp)
{
    {
        // An early test that saves the formatting work when logging is off. The lock is released
        // again so that other threads need not wait while this line is built.
        std::lock_guard<std::mutex> lock(gLogLock);
        if (!gLoggingEnabled)
            return;
    }
    std::wstring line = text + L"\r\n";
    if (stamp) {
        const LocalTime now = GetLocalTime();
        // The year is cut to two digits and each field padded to two, so the stamp has a fixed
        // width: "[03/07/24 14:05:09] text". The line break is already part of the line.
        const std::wstring date = FormatString(L"%02d/%02d/%02d", now.mMonth, now.mDay, now.mYear % 100);
        const std::wstring time = FormatString(L"%02d:%02d:%02d", now.mHour, now.mMinute, now.mSecond);
        line = FormatString(L"[%s %s] %s", date.c_str(), time.c_str(), line.c_str());
    }
    const std::string bytes = WideToUtf16le(line);

    std::lock_guard<std::mutex> lock(gLogLock);
    // Tested again because DisableLog may have run on another thread since the first test.
    if (!gLoggingEnabled)
        return;
    // Opened and closed for each line, so no descriptor is kept between calls. The lock is held
    // from here to the close, which keeps the lines of two threads from mixing when a write is
    // split.
    const int fd = ::open(gLogPath().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    size_t written = 0;
    // write may accept only part of the bytes, so the rest is offered again. On an error, or when
    // nothing is accepted, the remainder of the line is dropped without a report.
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    ::close(fd);
}

std::string GetDirectXErrorText(uint32_t resultCode)
{
    for (const ResultText& entry : kResultTexts)
        if (entry.mCode == resultCode)
            return entry.mText;
    // A code outside the table comes back as bare lower-case hex, without prefix or padding:
    // 0x1A2B gives "1a2b".
    return FormatNarrowString("%x", resultCode);
}

void WriteDebugOutput(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    // The arguments must match the wide format string, as with wprintf. The text is fully built
    // before va_end and narrowed only for the output call.
    const std::wstring text = FormatStringV(format, args);
    va_end(args);
    OutputDebugText(NarrowString(text));
}
