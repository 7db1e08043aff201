#pragma once
// The program's command line: the text after the program name split into pairs
// of a name and a value, and what each pair asks of the program at start-up.
//
// A value is split from its name at the first '=' or ':' only, so values keep
// their colons (folders, addresses). Double quotes group text with spaces and are
// dropped; a pair ends at a space outside quotes or at the end of the text.

#include <functional>
#include <optional>
#include <string>

// Splits text into pairs and applies each with a non-empty name, in order.
// screenSaverMode is asked at every space outside quotes: in screensaver mode the
// space after a name "/p" starts its value ("/p 1234"); "-screensaver" may switch
// the mode on part way through the line.
void ParseCommandLineText(const std::string& text, const std::function<bool()>& screenSaverMode,
                          const std::function<void(const std::string& name, const std::string& value)>& apply);

// The text of a command line made from the program's arguments (after the program
// name): words joined by spaces, a word with a space or an empty word in quotes.
std::string CommandLineTextFromArguments(int argc, const char* const* argv);

// True when the program file's name ends in ".scr" (any case): it then runs as a screen saver.
bool IsScreenSaverProgram(const std::string& programPath);

enum class CommandLineAction {
    Crash,               // "-crash": provoke a fault so that the crash report runs
    ScreenSaver,         // "-screensaver"
    PreviewParent,       // "/p <window>" in screensaver mode
    ScreenSaverOptions,  // "/c" in screensaver mode: show "N/A" and end
    Ignored,             // any other name in screensaver mode
    ChangeDir,           // "-changedir <folder>"
    Invalid,             // refuse to start
};

struct CommandLineEffect {
    CommandLineAction action = CommandLineAction::Ignored;
    std::string value;
    std::wstring message;  // Invalid: the text of the refusal box
};

// What one pair does; the names "-crash", "-screensaver" and "-changedir" match
// exactly, "/p" and "/c" in any case.
CommandLineEffect ApplyCommandLineParam(const std::string& name, const std::string& value, bool screenSaverMode);

struct CommandLineOptions {
    bool crash = false;
    bool screenSaver = false;
    std::optional<long long> previewParent;  // a window number above 0
    bool screenSaverOptions = false;
    std::optional<std::string> changeDir;
    std::optional<std::wstring> refusal;  // set: the start is refused with this text
};

// The whole line, pair by pair, stopping at the first refused pair.
CommandLineOptions ParseCommandLineOptions(const std::string& text, bool screenSaverProgram);
