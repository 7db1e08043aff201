#pragma once
// Reads profiles.xml from the user data folder into the eight slots and selects the
// stored one; the home of the operations on the slots (select, create, rename, save).
//
// profiles.xml is UTF-16LE with the mark FF FE, one line, no declaration. Saving goes
// through a temporary file renamed over the old one; a file that did not read cleanly
// is kept as profiles.xml.bad before the first save replaces it.

#include <string>

#include "game/screens/Profile.h"
#include "resources/Parser.h"

class ProfileManager : public Parser {
public:
    // Sizes the slots to eight, reads the file (a missing one reads as nothing) and
    // selects the stored slot.
    ProfileManager();
    void HandleElementStart(const std::wstring& name) override;

    // <user data folder>profiles.xml
    static std::string GetFilePath();
    // <user data folder><index>/ (a negative index stands for the selected slot), created.
    static std::string GetFolder(int index);
    static void Select(int index);
    static ProfileState* GetSelectedState();
    static void SetPlayerState(ProfileState* state);
    // Another name deletes the slot's folder and starts it afresh; the same name changes nothing.
    static void Rename(int index, const std::wstring& name);
    static void RenameChecked(int index, const std::wstring& name);
    // Takes the first free slot (the last one when all are used), selects and names it.
    static void Create(const std::wstring& name);
    // False when the file could not be written (logged); the slots stay as they are.
    static bool SaveProfiles();
    static std::wstring WriteState(const ProfileState& state);
    // The whole document as the file holds it, after the mark.
    static std::wstring WriteProfiles();
    // Destroys every slot; nothing is selected afterwards.
    static void Clear();

private:
    int mReadingIndex = -1;
    Profile* mCurrent = nullptr;
};
