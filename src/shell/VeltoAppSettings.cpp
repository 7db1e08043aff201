// The registry operations of the application object over the settings store, and
// the settings read at Init and written at the end of the run.

#include "shell/VeltoAppBase.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Stored values are taken as the program wrote them, within the ranges it uses:
// a hand-edited or damaged file cannot give a volume of 150 % or a negative speed.
double StoredVolume(int percent)
{
    // Clamping the integer before dividing keeps the result within 0.0 to 1.0: 35 gives 0.35, 150
    // gives 1.0 and -5 gives 0.0.
    return std::clamp(percent, 0, 100) / 100.0;
}

int VolumePercent(double volume)
{
    return static_cast<int>(volume * 100);
}

}  // namespace

bool VeltoAppBase::RegistryWrite(const std::string& name, uint32_t type, const void* data, uint32_t length)
{
    // Without a registry key there is no path to write under, so the typed writes that end here
    // fail as well and the store is not touched.
    if (mRegKey.empty())
        return false;
    return mSettingsStore.WriteValue(RegistryKeyPath(), name, type, data, length);
}

bool VeltoAppBase::RegistryWriteString(const std::string& name, const std::string& value)
{
    // Through the one application object, whichever object the caller holds.
    VeltoAppBase* app = gAppBase ? gAppBase : this;
    // The length counts the terminating zero: "abc" is stored as 4 bytes, an empty string as 1.
    return app->RegistryWrite(name, static_cast<uint32_t>(SettingsValueType::String), value.c_str(),
                              static_cast<uint32_t>(value.size() + 1));
}

bool VeltoAppBase::RegistryWriteInteger(const std::string& name, int value)
{
    const uint32_t word = static_cast<uint32_t>(value);
    // The shifts put the low byte first whatever the machine's own byte order, as
    // RegistryReadInteger expects: 258 becomes 2, 1, 0, 0.
    uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word >> 16),
                        static_cast<uint8_t>(word >> 24)};
    return RegistryWrite(name, static_cast<uint32_t>(SettingsValueType::Dword), bytes, 4);
}

bool VeltoAppBase::RegistryWriteBoolean(const std::string& name, bool value)
{
    return RegistryWriteInteger(name, value ? 1 : 0);
}

bool VeltoAppBase::RegistryRead(const std::string& name, uint32_t* type, void* data, uint32_t* length)
{
    if (mRegKey.empty())
        return false;
    return mSettingsStore.ReadValue(RegistryKeyPath(), name, type, data, length);
}

bool VeltoAppBase::RegistryReadInteger(const std::string& name, int& value)
{
    uint32_t type = 0;
    uint8_t bytes[4] = {};
    uint32_t length = sizeof(bytes);
    if (!RegistryRead(name, &type, bytes, &length))
        return false;
    // An entry of another type or size counts as missing. The caller's value is assigned only
    // after this check, so on failure it keeps what it held.
    if (type != static_cast<uint32_t>(SettingsValueType::Dword) || length != 4)
        return false;
    // Each byte is widened to unsigned before its shift, because a byte of 128 or more shifted by
    // 24 does not fit a signed int. The final cast brings negative numbers back: four bytes of 255
    // give -1.
    value = static_cast<int>(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                             uint32_t(bytes[3]) << 24);
    return true;
}

bool VeltoAppBase::RegistryReadBoolean(const std::string& name, bool& value)
{
    int stored = 0;
    if (!RegistryReadInteger(name, stored))
        return false;
    value = stored != 0;
    return true;
}

void VeltoAppBase::LoadSettings()
{
    // Set ahead of the early returns, so it records that loading was attempted, not that any value
    // was found.
    mSettingsLoaded = true;
    if (mRegKey.empty())
        return;

    const SettingsKeyStatus status = mSettingsStore.CheckKey(RegistryKeyPath());
    // The flag outlasts this call: MarkRunInProgress and SaveAllSettings test it and leave the
    // unreadable file alone.
    mSettingsUnread = !status.Usable();
    if (mSettingsUnread) {
        StartupNotice("the settings in " + status.file + " cannot be read (" + status.reason +
                          "): running on defaults, the file is kept as it is",
                      true);
        return;
    }

    int value = 0;
    // The reads share one variable, so each assignment must depend on its own read succeeding. A
    // missing entry then leaves the member as it was instead of taking the previous entry's
    // number.
    if (RegistryReadInteger("DataVersion", value))
        mDataVersion = value;
    if (RegistryReadInteger("MusicVolume", value))
        mMusicVolume = StoredVolume(value);
    if (RegistryReadInteger("SfxVolume", value))
        mSfxVolume = StoredVolume(value);
    // The mute state is a count at run time but a flag in the store, so a run starts with a count
    // of 0 or 1 at most.
    if (RegistryReadInteger("Muted", value))
        mMuteCount = std::clamp(value, 0, 1);
    if (RegistryReadInteger("MouseSpeed", value))
        mMouseSpeed = std::clamp(value, 0, 20);
    if (RegistryReadInteger("ScreenMode", value))
        mIsWindowed = value == 0;
    if (RegistryReadInteger("StretchFullscreen", value))
        mStretchFullscreen = value == 1;
    int x = 0;
    int y = 0;
    // Both coordinates must be present; a lone PreferredX does not make a position.
    if (RegistryReadInteger("PreferredX", x) && RegistryReadInteger("PreferredY", y))
        mPreferredPosition = WindowPosition{x, y};
    if (RegistryReadInteger("CustomCursors", value))
        EnableCustomCursors(value != 0);
    bool wait = false;
    if (RegistryReadBoolean("WaitForVSync", wait))
        mWaitForVSync = wait;
    RegistryReadInteger("InProgress", value);
}

void VeltoAppBase::LoadAllSettings()
{
    if (!mRegKey.empty())
        mSettingsStore.RemoveStaleTemporaries(RegistryKeyPath());
    mSettingsStore.BeginBatch();
    LoadSettings();
    mSettingsStore.CommitBatch();
}

void VeltoAppBase::MarkRunInProgress()
{
    // SaveSettings writes the 0 that ends this mark. A screen saver run must not set it, because
    // SaveSettings returns early there and would leave the 1 behind.
    if (mSettingsLoaded && !mIsScreenSaver && !mRegKey.empty() && !mSettingsUnread)
        RegistryWriteInteger("InProgress", 1);
}

void VeltoAppBase::SaveAllSettings()
{
    if (mExitSaveDone)
        return;
    // Latched before the work, so a later call does nothing even when this one skips the save or
    // fails.
    mExitSaveDone = true;
    // Values never read must not replace the ones the file holds.
    if (mSettingsUnread || mRegKey.empty())
        return;
    // Inside the batch a failed save shows up at the commit, which is why the result is tested
    // there and not after SaveSettings.
    mSettingsStore.BeginBatch();
    SaveSettings();
    if (!mSettingsStore.CommitBatch())
        std::fprintf(stderr, "Tolvane: the settings could not be saved to %s\n",
                     mSettingsStore.KeyFile(RegistryKeyPath()).c_str());
}

void VeltoAppBase::SaveSettings()
{
    if (mIsScreenSaver)
        return;
    bool ok = true;  // only a write outside a batch can fail here
    // The &= operator does not short-circuit, so the remaining values are still written after one
    // fails.
    ok &= RegistryWriteInteger("DataVersion", mDataVersion);
    ok &= RegistryWriteInteger("MusicVolume", VolumePercent(mMusicVolume));
    ok &= RegistryWriteInteger("SfxVolume", VolumePercent(mSfxVolume));
    // Automatic mutes are subtracted so that they do not carry over to the next run: counts of 2
    // and 1 store 1, counts of 1 and 1 store 0.
    ok &= RegistryWriteInteger("Muted", mMuteCount - mAutoMuteCount > 0 ? 1 : 0);
    ok &= RegistryWriteInteger("MouseSpeed", mMouseSpeed);
    ok &= RegistryWriteInteger("ScreenMode", mIsWindowed ? 0 : 1);
    ok &= RegistryWriteInteger("StretchFullscreen", mStretchFullscreen ? 1 : 0);
    // Without a remembered position nothing is stored: every number is a real position.
    if (mPreferredPosition) {
        ok &= RegistryWriteInteger("PreferredX", mPreferredPosition->x);
        ok &= RegistryWriteInteger("PreferredY", mPreferredPosition->y);
    }
    ok &= RegistryWriteInteger("CustomCursors", mCustomCursorsEnabled ? 1 : 0);
    ok &= RegistryWriteInteger("InProgress", 0);
    ok &= RegistryWriteBoolean("WaitForVSync", mWaitForVSync);
    // Without a key each write above returns false by design, so that case prints no message.
    if (!ok && !mRegKey.empty())
        std::fprintf(stderr, "Tolvane: the settings could not be saved to %s\n",
                     mSettingsStore.KeyFile(RegistryKeyPath()).c_str());
}
