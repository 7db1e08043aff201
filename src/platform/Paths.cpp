/*
 * Works out the per-user folders from environment variables, with defaults below the home folder,
 * or below /tmp for runtime files. An empty string is the sign of failure and passes up through
 * the helpers, so callers must test for it before they append a name. The desktop is looked up
 * first in user-dirs.dirs below the config home, then at a fixed name below the home folder, and
 * it counts only when the folder exists.
 */
#include "platform/Paths.h"

#include <cstdlib>
#include <fstream>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string StripTrailingSlashes(std::string path)
{
    // Stops at one character so that the root folder stays "/", while "/a//" becomes "/a".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// An environment value that the XDG rules accept: set and absolute.
bool AbsoluteEnv(const char* name, std::string& value)
{
    const char* raw = std::getenv(name);
    if (!raw || raw[0] != '/')
        return false;
    value = StripTrailingSlashes(raw);
    return true;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string UnderHome(const char* relative)
{
    // An unknown home stays empty here; joining anyway would give an absolute path at the root,
    // such as "/.config".
    const std::string home = GetHomeFolder();
    if (home.empty())
        return std::string();
    return home == "/" ? std::string("/") + relative : home + "/" + relative;
}

// Reads XDG_DESKTOP_DIR="..." from user-dirs.dirs: the value is "$HOME/..." or an
// absolute path, with '\' escaping the next character.
std::string ReadUserDirsDesktop()
{
    // A file that cannot be opened yields no lines, so the result is empty and the caller takes
    // its fallback.
    std::ifstream in(GetConfigHome() + "/user-dirs.dirs");
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#')
            continue;
        const std::string key = "XDG_DESKTOP_DIR=";
        if (line.compare(i, key.size(), key) != 0)
            continue;
        i += key.size();
        if (i >= line.size() || line[i] != '"')
            continue;
        std::string value;
        bool closed = false;
        for (++i; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed)
            continue;
        // Only a whole "$HOME" component counts: with home "/home/u", "$HOME/Desk" becomes
        // "/home/u/Desk", while "$HOMES/Desk" is left alone and then skipped as not absolute.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            const std::string home = GetHomeFolder();
            if (home.empty())
                continue;
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        // Reading goes on after a match, so the last usable line wins.
        found = StripTrailingSlashes(value);
    }
    return found;
}

} // namespace

std::string GetHomeFolder()
{
    std::string home;
    if (AbsoluteEnv("HOME", home))
        return home;
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* result = nullptr;
    // A return of 0 with a null result means that the account does not exist, so both are tested.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
        result->pw_dir && result->pw_dir[0] == '/')
        return StripTrailingSlashes(result->pw_dir);
    return std::string();
}

std::string GetConfigHome()
{
    std::string value;
    return AbsoluteEnv("XDG_CONFIG_HOME", value) ? value : UnderHome(".config");
}

std::string GetDataHome()
{
    std::string value;
    return AbsoluteEnv("XDG_DATA_HOME", value) ? value : UnderHome(".local/share");
}

std::string GetRuntimeFolder()
{
    std::string value;
    if (AbsoluteEnv("XDG_RUNTIME_DIR", value))
        return value;
    // The result of mkdir is not looked at, since a folder from an earlier run is fine; the checks
    // below decide.
    const std::string folder = "/tmp/tolvane-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat info;
    // Someone else's folder or a link planted in /tmp is not used.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid() ||
        (info.st_mode & 077) != 0)
        return std::string();
    return folder;
}

std::string GetDesktopFolder()
{
    const std::string configured = ReadUserDirsDesktop();
    if (IsDirectory(configured))
        return configured;
    const std::string fallback = UnderHome("Desktop");
    if (IsDirectory(fallback))
        return fallback;
    return std::string();
}
