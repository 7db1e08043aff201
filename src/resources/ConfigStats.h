#pragma once
// Reads "config.xml" once at start-up: the data version (a new one wipes the user
// data folder and is stored as the setting "DataVersion" at once), the window
// title and the hot spots of the custom cursor images.

#include "resources/Parser.h"
#include "resources/Registry.h"

#include <string>

struct CursorHotSpot {
    int mX = 0;
    int mY = 0;
};

// Keyed by cursor image name. The renderer looks names up with Find, never
// entering them, and uses the image's centre for an absent name.
Registry<CursorHotSpot>& gCursorHotSpotMap();

class ConfigStats : public Parser {
public:
    // dataVersion and title are the application's fields, changed in place; the
    // company and product names are the last two folders of the user data folder.
    // Without a known data version (the stored settings could not be read) a version
    // in the file is taken as it is: nothing is wiped on a guess, nothing stored.
    ConfigStats(int& dataVersion, std::wstring& title, const std::string& companyName,
                const std::string& productName, bool dataVersionKnown = true);

    void HandleElementStart(const std::wstring& name) override;

private:
    int& mDataVersion;
    std::wstring& mTitle;
    std::string mCompanyName;
    std::string mProductName;
    bool mDataVersionKnown;
};

// Deletes the user data folder with everything in it, but only a folder whose last
// two parts are the company and product folders and neither of which is a link.
// False when the folder was refused.
bool WipeUserDataFolder(const std::string& folder, const std::string& companyName, const std::string& productName);
