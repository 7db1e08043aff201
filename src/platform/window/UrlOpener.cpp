/*
 * Decides whether an address may be opened, then hands it to a launcher function or to SDL.
 * OpenUrlInBrowser checks the address first, then prefers a replacement launcher if one is set,
 * then looks for a display, and only after that calls SDL_OpenURL. The path of a file address is
 * decoded and resolved before it is compared with the data folder. The launcher is shared state,
 * and a mutex guards it.
 */
#include "platform/window/UrlOpener.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

std::mutex gLauncherLock;
std::function<bool(const std::string&)> gLauncher;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool HasUnsafeCharacters(const std::string& url)
{
    // Bytes are read as unsigned, so UTF-8 bytes from 0x80 up pass; as signed values they would
    // fall below 0x20 and be refused.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7F)
            return true;
    return false;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool PercentDecode(const std::string& text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A cut-off escape such as "%4" at the end gives -1 here and is refused, while "%41" gives
        // 4 * 16 + 1 = 65, 'A'.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return false;
        const char decoded = static_cast<char>(high * 16 + low);
        if (decoded == '\0')
            return false;
        out += decoded;
        i += 2;
    }
    return true;
}

bool IsInsideFolder(const std::string& path, const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path target = fs::weakly_canonical(fs::path(path), error);
    if (error)
        return false;
    const fs::path base = fs::weakly_canonical(fs::path(folder), error);
    if (error || base.empty())
        return false;
    auto t = target.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++t) {
        if (b->empty())
            continue;  // the trailing separator of a folder path
        // Whole components are compared, so /data2/a does not count as inside /data.
        if (t == target.end() || *t != *b)
            return false;
    }
    return t != target.end();
}

bool Headless()
{
    const char* headless = std::getenv("TOLVANE_HEADLESS");
    if (headless && *headless && std::string(headless) != "0")
        return true;
    // Null while SDL's video is not initialised; the environment then decides below.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy"))
        return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

}  // namespace

bool IsOpenableUrl(const std::string& url, const std::string& dataFolder)
{
    if (url.empty() || HasUnsafeCharacters(url))
        return false;
    const std::string lower = Lower(url);
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (lower.compare(0, prefix.size(), prefix) == 0) {
            const std::size_t hostEnd = url.find_first_of("/?#", prefix.size());
            return (hostEnd == std::string::npos ? url.size() : hostEnd) > prefix.size();
        }
    }
    const std::string filePrefix = "file://";
    if (lower.compare(0, filePrefix.size(), filePrefix) != 0 || dataFolder.empty())
        return false;
    std::string rest = url.substr(filePrefix.size());
    // Cuts the 9 letters of the host name and keeps the slash that starts the path.
    if (Lower(rest).compare(0, 10, "localhost/") == 0)
        rest = rest.substr(9);
    if (rest.empty() || rest[0] != '/')
        return false;
    // The split comes before decoding, so an escaped %3F stays part of the file name.
    const std::size_t query = rest.find_first_of("?#");
    std::string path;
    if (!PercentDecode(rest.substr(0, query), path))
        return false;
    return IsInsideFolder(path, dataFolder);
}

bool OpenUrlInBrowser(const std::string& url, const std::string& dataFolder)
{
    if (!IsOpenableUrl(url, dataFolder)) {
        std::fprintf(stderr, "OpenUrl: refused \"%s\"\n", url.c_str());
        return false;
    }
    std::function<bool(const std::string&)> launcher;
    {
        std::lock_guard<std::mutex> lock(gLauncherLock);
        // Copied so that the call below runs without the lock; a launcher that calls
        // SetUrlLauncher would otherwise deadlock.
        launcher = gLauncher;
    }
    if (launcher)
        return launcher(url);
    if (Headless()) {
        std::fprintf(stderr, "OpenUrl (no display): %s\n", url.c_str());
        return false;
    }
    return SDL_OpenURL(url.c_str()) == 0;
}

void SetUrlLauncher(std::function<bool(const std::string&)> launcher)
{
    std::lock_guard<std::mutex> lock(gLauncherLock);
    gLauncher = std::move(launcher);
}
