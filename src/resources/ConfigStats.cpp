/*
 * Applies the start-up configuration while it is being parsed: each element changes the
 * application's fields or the cursor table at once. A changed data version deletes the user data
 * folder, which cannot be undone, so the path must pass several checks first.
 */
#include "resources/ConfigStats.h"

#include "base/SettingsAccess.h"
#include "base/StringUtils.h"

#include <sys/stat.h>

#include <vector>

namespace {

// lstat does not follow links, so a link to a folder is not taken for a folder.
bool IsRealFolder(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The path is cut at each slash and its last two parts must match exactly. "/data/Firm/Game/"
// gives "", "data", "Firm" and "Game" and can pass; "Firm/Game" has only two parts and is refused.
bool WipeUserDataFolder(const std::string& folder, const std::string& companyName, const std::string& productName)
{
    std::string path = folder;
    for (char& c : path)
        if (c == '\\')
            c = '/';
    // Without the trailing separator, so that lstat sees a link as a link.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    // The checks compare text, so a path with dot parts could name one folder and reach another.
    for (const std::string& part : parts)
        if (part == "." || part == "..")
            return false;
    if (companyName.empty() || productName.empty() || parts.size() < 3 || parts.back() != productName ||
        parts[parts.size() - 2] != companyName)
        return false;
    // Drops the product name and its slash: "/data/Firm/Game" leaves "/data/Firm".
    std::string companyFolder = path.substr(0, path.size() - productName.size() - 1);
    if (!IsRealFolder(companyFolder) || !IsRealFolder(path))
        return false;
    DeleteDirectoryTree(path);
    return true;
}

ConfigStats::ConfigStats(int& dataVersion, std::wstring& title, const std::string& companyName,
                         const std::string& productName, bool dataVersionKnown)
    : mDataVersion(dataVersion), mTitle(title), mCompanyName(companyName), mProductName(productName),
      mDataVersionKnown(dataVersionKnown)
{
    // Comes last because parsing calls HandleElementStart, which uses the fields set above.
    Load("config.xml");
}

void ConfigStats::HandleElementStart(const std::wstring& name)
{
    if (name == L"config") {
        if (!HasAttribute(L"version"))
            return;
        int version = GetAttributeInt(L"version");
        // An unchanged version is the normal start: nothing is wiped or written.
        if (version == mDataVersion)
            return;
        if (!mDataVersionKnown) {
            mDataVersion = version;
            return;
        }
        WipeUserDataFolder(GetAppDataFolder(), mCompanyName, mProductName);
        mDataVersion = version;
        // Stored now, not at exit: after a crash the next start would wipe the profiles again.
        if (SettingsAccess* settings = GetSettingsAccess())
            settings->WriteInteger("DataVersion", version);
    } else if (name == L"title") {
        mTitle = GetAttribute(L"name");
    } else if (name == L"cursor") {
        gCursorHotSpotMap().Set(GetAttribute(L"name"), CursorHotSpot{GetAttributeInt(L"x"), GetAttributeInt(L"y")});
    }
}
