#pragma once
// Opening a web page or a file of the program's data in the user's browser.
//
// Honoured: http and https addresses, and file addresses whose path lies inside
// the given data folder; the address is handed to the desktop's opener as one
// argument (no shell). Anything else is refused, so outside text can never make
// this run a command or open an arbitrary file. Without a display (or under
// TOLVANE_HEADLESS) nothing is opened and the address goes to stderr.

#include <functional>
#include <string>

bool IsOpenableUrl(const std::string& url, const std::string& dataFolder);

// True when the opener was asked.
bool OpenUrlInBrowser(const std::string& url, const std::string& dataFolder);

// Replaces the step that starts the browser (tests); an empty function restores SDL's.
void SetUrlLauncher(std::function<bool(const std::string&)> launcher);
