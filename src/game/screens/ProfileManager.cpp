/*
 * Keeps the profile slots in one vector and moves them between memory and profiles.xml.
 * Constructing a ProfileManager sizes the vector, fills it from the parser's element callbacks and
 * then selects the stored slot; SaveProfiles writes all slots back as one document. gPlayerState
 * and gPlayerCash point into the selected slot, so the vector must not be resized while a slot is
 * selected, and Clear resets both pointers together with the slots.
 */
#include "game/screens/ProfileManager.h"

#include "game/world/PlayerCash.h"

#include <algorithm>
#include <cstdio>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "platform/AtomicFile.h"
#include "platform/RegularFile.h"
#include "resources/XMLParser.h"
#include "shell/GameApp.h"

std::vector<Profile>& gProfiles()
{
    static std::vector<Profile> profiles;
    return profiles;
}

int gSelectedProfile = -1;
ProfileState* gPlayerState = nullptr;

namespace {

// The file on disk did not read cleanly: it is kept once before a save replaces it,
// since the slots after the fault were never read.
bool gKeepBadFile = false;

std::string SaveFolder()
{
    // Callers append file and folder names directly, so the folder must end in a separator.
    return gGameApp ? gGameApp->GetSaveDataFolder() : GetAppDataFolder();
}

// Names come from the file too: a raw quote would end the value early.
std::wstring EscapeName(const std::wstring& name)
{
    std::wstring out;
    out.reserve(name.size());
    // One pass over the source characters, so the ampersand of an inserted entity is not escaped a
    // second time.
    for (wchar_t c : name) {
        switch (c) {
        case L'&':
            out += L"&amp;";
            break;
        case L'<':
            out += L"&lt;";
            break;
        case L'>':
            out += L"&gt;";
            break;
        case L'"':
            out += L"&quot;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

// Only a plain file is read: a pipe in its place would block the save.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    FILE* f = OpenRegularFileStream(path, "rb");
    if (!f)
        return false;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart. After
    // a failure, bytes may hold part of the file.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

void ReportSaveFailure(const std::string& what)
{
    Log(L"Saving the profiles failed: " + WidenString(what));
    std::fprintf(stderr, "Saving the profiles failed: %s\n", what.c_str());
}

}  // namespace

std::wstring PlayTime::FormatAttributes() const
{
    return FormatString(L"started=\"%d\" hours=\"%d\" minutes=\"%d\" centiseconds=\"%d\"", mStarted ? 1 : 0, mHours,
                        mMinutes, mCentiseconds);
}

ProfileManager::ProfileManager()
{
    // Cleared before parsing, so a file without a profiles element leaves nothing selected.
    gSelectedProfile = -1;
    gProfiles().resize(kProfileSlots);
    XMLParser parser;
    parser.OpenFile(GetFilePath());
    // Taken before parsing, to tell a file that could not be opened from one with a fault inside.
    // Only the second is worth keeping as a bad file.
    const bool opened = !parser.HasFailed();
    ParseElements(parser);
    gKeepBadFile = opened && parser.HasFailed();
    // The index read from the file is still unchecked here; Select turns one outside the slots
    // into -1 and sets the player pointers.
    Select(gSelectedProfile);
}

// Relies on document order: a profile element sets mCurrent, and the state, level and achievement
// elements after it fill that slot. Without a current slot they are ignored.
void ProfileManager::HandleElementStart(const std::wstring& name)
{
    if (name == L"profiles") {
        gSelectedProfile = GetAttributeInt(L"selected");
        return;
    }
    if (name == L"profile") {
        // The counter stops at kProfileSlots, where mCurrent becomes null, so surplus profiles in
        // the file are skipped with their contents.
        if (mReadingIndex < kProfileSlots)
            ++mReadingIndex;
        mCurrent = mReadingIndex < int(gProfiles().size()) ? &gProfiles()[size_t(mReadingIndex)] : nullptr;
        if (mCurrent)
            mCurrent->mName = GetAttribute(L"name");
        return;
    }
    if (!mCurrent)
        return;
    // Values are brought into their ranges: later screens index images by them.
    ProfileState& state = mCurrent->mState;
    if (name == L"state") {
        state.mPlayTime.mStarted = GetAttributeInt(L"started") != 0;
        state.mLastLevel = GetAttributeInt(L"last-level");
        state.mUntimed = GetAttributeBool(L"untimed");
        state.mModeChosen = GetAttributeBool(L"chosen-mode");
        state.mPlayTime.mHours = std::max(0, GetAttributeInt(L"hours"));
        // For example, 75 minutes in the file is read as 59, and -3 as 0.
        state.mPlayTime.mMinutes = std::clamp(GetAttributeInt(L"minutes"), 0, 59);
        state.mPlayTime.mCentiseconds = std::clamp(GetAttributeInt(L"centiseconds"), 0, 5999);
    } else if (name == L"level") {
        // A level number that occurs twice keeps the later state.
        state.mLevelStates[GetAttributeInt(L"number")] =
            std::clamp(GetAttributeInt(L"state"), int(LEVEL_OPEN), int(LEVEL_COMPLETED_EXPERT));
    } else if (name == L"achievement") {
        state.mAchievements[GetAttribute(L"name")] =
            AchievementProgress{GetAttributeInt(L"tally"), std::clamp(GetAttributeInt(L"level"), 0, 2), false};
    }
}

std::string ProfileManager::GetFilePath()
{
    return SaveFolder() + "profiles.xml";
}

std::string ProfileManager::GetFolder(int index)
{
    // A negative index stands for the selected slot. The folder is created if needed, so asking
    // for the path also changes the disk: slot 2 gives "2/" under the save folder.
    if (index < 0)
        index = gSelectedProfile;
    const std::string folder = SaveFolder() + FormatNarrowString("%d", index) + "/";
    CreateDirectories(folder);
    GrantAllUsersAccess(folder);
    return folder;
}

void ProfileManager::Select(int index)
{
    // A selection outside the slots selects nothing, so no caller indexes a missing slot.
    if (index < 0 || index >= int(gProfiles().size()))
        index = -1;
    gSelectedProfile = index;
    // Works from gSelectedProfile, so it must follow the assignment above.
    SetPlayerState(GetSelectedState());
    // A non-null state proves that index is a valid slot. When nothing is selected, the
    // application keeps its previous player name.
    if (gPlayerState && gGameApp)
        gGameApp->mPlayerName = gProfiles()[size_t(index)].mName;
}

ProfileState* ProfileManager::GetSelectedState()
{
    if (gSelectedProfile < 0 || gSelectedProfile >= int(gProfiles().size()))
        return nullptr;
    return &gProfiles()[size_t(gSelectedProfile)].mState;
}

void ProfileManager::SetPlayerState(ProfileState* state)
{
    gPlayerState = state;
    gPlayerCash = state ? &state->mCash : nullptr;
}

// Giving a slot a different name starts it afresh: its folder is deleted and its state reset. The
// same name changes nothing, so progress survives.
void ProfileManager::Rename(int index, const std::wstring& name)
{
    if (index < 0 || index >= int(gProfiles().size()))
        return;
    Profile& profile = gProfiles()[size_t(index)];
    if (profile.mName == name)
        return;
    DeleteDirectoryTree(GetFolder(index));
    profile.mName = name;
    // Assigned in place, so gPlayerState and gPlayerCash stay valid when this is the selected
    // slot.
    profile.mState = ProfileState();
    if (index == gSelectedProfile && gGameApp)
        gGameApp->mPlayerName = name;
}

void ProfileManager::RenameChecked(int index, const std::wstring& name)
{
    if (index >= 0 && index < int(gProfiles().size()))
        Rename(index, name);
}

void ProfileManager::Create(const std::wstring& name)
{
    std::vector<Profile>& profiles = gProfiles();
    if (profiles.empty())
        return;
    // The last slot is the fallback: with all eight names taken, the new name goes into slot 7;
    // otherwise the first free slot is used.
    int slot = int(profiles.size()) - 1;
    for (size_t i = 0; i < profiles.size(); ++i)
        if (profiles[i].mName.empty()) {
            slot = int(i);
            break;
        }
    // Selected before renaming, because Rename passes the new name to the application only for the
    // selected slot.
    Select(slot);
    Rename(slot, name);
}

// The element and attribute names must match those HandleElementStart reads. Cash and the
// achievements' new marks are left out, so they do not outlast the program.
std::wstring ProfileManager::WriteState(const ProfileState& state)
{
    std::wstring out =
        FormatString(L"<state last-level=\"%d\" untimed=\"%d\" chosen-mode=\"%d\" %s>", state.mLastLevel,
                     state.mUntimed ? 1 : 0, state.mModeChosen ? 1 : 0, state.mPlayTime.FormatAttributes().c_str());
    for (const auto& [number, levelState] : state.mLevelStates)
        out += FormatString(L"<level number=\"%d\" state=\"%d\"/>", number, levelState);
    for (const auto& [name, progress] : state.mAchievements)
        out += L"<achievement name=\"" + EscapeName(name) +
               FormatString(L"\" tally=\"%d\" level=\"%d\"/>", progress.mTally, progress.mLevel);
    return out + L"</state>";
}

std::wstring ProfileManager::WriteProfiles()
{
    std::wstring out = FormatString(L"<profiles selected=\"%d\">", gSelectedProfile);
    for (const Profile& profile : gProfiles()) {
        out += L"<profile name=\"" + EscapeName(profile.mName) + L"\"";
        // The reader takes a last attribute value ending in '/' for a self-closing tag.
        if (!profile.mName.empty() && profile.mName.back() == L'/')
            out += L" end=\"\"";
        out += L">" + WriteState(profile.mState) + L"</profile>";
    }
    return out + L"</profiles>";
}

// Returns false after reporting the failure. The slots in memory are unchanged either way, so a
// later call can try again.
bool ProfileManager::SaveProfiles()
{
    const std::string path = GetFilePath();
    std::string error;
    if (gKeepBadFile) {
        std::string old;
        // If the copy cannot be written, the save stops here and the faulty file stays in place.
        // If the old file cannot be read, there is nothing to copy and the save goes on.
        if (ReadWholeFile(path, old) && !WriteFileAtomically(path + ".bad", old, &error)) {
            ReportSaveFailure(error);
            return false;
        }
        // Cleared after the first copy, so later saves do not overwrite it with the newly written
        // profiles.
        gKeepBadFile = false;
    }
    // The two leading bytes are the UTF-16 little-endian byte order mark, matching the encoding of
    // the text after them.
    const std::string bytes = "\xFF\xFE" + WideToUtf16le(WriteProfiles());
    if (!WriteFileAtomically(path, bytes, &error)) {
        ReportSaveFailure(error);
        return false;
    }
    return true;
}

void ProfileManager::Clear()
{
    // Destroys the states the two pointers below refer to, so they are reset along with the
    // selection.
    gProfiles().clear();
    gSelectedProfile = -1;
    gPlayerState = nullptr;
    gPlayerCash = nullptr;
}
