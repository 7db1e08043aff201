/*
 * Turns the program's start-up arguments into one CommandLineOptions record.
 * CommandLineTextFromArguments joins the words into a text, ParseCommandLineText cuts it into
 * pairs, ApplyCommandLineParam decides what a pair means, and ParseCommandLineOptions collects the
 * results. Each pair is applied while the text is still being split, because an earlier pair can
 * change how a later one is cut and understood.
 */
#include "shell/CommandLine.h"

#include <cerrno>
#include <cstdlib>

#include "base/StringUtils.h"

namespace {

bool EqualsNoCase(const std::string& a, const char* b)
{
    // Only the first text is lowered, so b has to be given in lower case.
    return MakeLowerNarrow(a) == b;
}

}  // namespace

void ParseCommandLineText(const std::string& text, const std::function<bool()>& screenSaverMode,
                          const std::function<void(const std::string& name, const std::string& value)>& apply)
{
    std::string name;
    std::string value;
    bool inValue = false;
    bool quoted = false;
    auto finishPair = [&] {
        // Repeated spaces, or a space after a closing quote, arrive here with an empty name and
        // are dropped.
        if (!name.empty())
            apply(name, value);
        name.clear();
        value.clear();
        inValue = false;
    };
    for (char c : text) {
        if (c == '"') {
            // The quote that closes a quoted part ends the pair.
            quoted = !quoted;
            if (!quoted)
                finishPair();
            continue;
        }
        // This also splits inside quotes: "-changedir=C:\My Games" gives the name -changedir and
        // the value C:\My Games, whose colon is kept because inValue is already set.
        if ((c == '=' || c == ':') && !inValue) {
            inValue = true;
            continue;
        }
        if (c == ' ' && !quoted) {
            if (!inValue && value.empty() && screenSaverMode && screenSaverMode() && EqualsNoCase(name, "/p")) {
                inValue = true;
                continue;
            }
            finishPair();
            continue;
        }
        (inValue ? value : name) += c;
    }
    finishPair();
}

std::string CommandLineTextFromArguments(int argc, const char* const* argv)
{
    std::string text;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] ? argv[i] : "";
        if (!text.empty())
            text += ' ';
        // Quoting the whole word keeps it in one pair. An empty word becomes two quotes, which the
        // parser drops for want of a name.
        if (word.empty() || word.find(' ') != std::string::npos)
            text += '"' + word + '"';
        else
            text += word;
    }
    return text;
}

bool IsScreenSaverProgram(const std::string& programPath)
{
    // The folders are cut off first so that a dot in one of them does not count: /a.scr/game has
    // no extension.
    const std::size_t slash = programPath.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? programPath : programPath.substr(slash + 1);
    const std::size_t dot = fileName.rfind('.');
    return dot != std::string::npos && EqualsNoCase(fileName.substr(dot + 1), "scr");
}

CommandLineEffect ApplyCommandLineParam(const std::string& name, const std::string& value, bool screenSaverMode)
{
    CommandLineEffect effect;
    effect.value = value;
    if (name == "-crash") {
        effect.action = CommandLineAction::Crash;
    } else if (name == "-screensaver") {
        effect.action = CommandLineAction::ScreenSaver;
    } else if (screenSaverMode && EqualsNoCase(name, "/p")) {
        effect.action = CommandLineAction::PreviewParent;
    } else if (screenSaverMode && EqualsNoCase(name, "/c")) {
        effect.action = CommandLineAction::ScreenSaverOptions;
    } else if (screenSaverMode) {
        // Stands before the -changedir test, so a screen saver ignores that parameter.
        effect.action = CommandLineAction::Ignored;
    } else if (name == "-changedir") {
        effect.action = CommandLineAction::ChangeDir;
    } else {
        effect.action = CommandLineAction::Invalid;
        effect.message = L"Invalid command line parameter: " + WidenString(name);
    }
    return effect;
}

CommandLineOptions ParseCommandLineOptions(const std::string& text, bool screenSaverProgram)
{
    CommandLineOptions options;
    options.screenSaver = screenSaverProgram;
    ParseCommandLineText(
        text, [&] { return options.screenSaver; },
        [&](const std::string& name, const std::string& value) {
            // The splitting cannot be stopped from here, so pairs after a refusal are passed over
            // and the first message stays.
            if (options.refusal)
                return;
            const CommandLineEffect effect = ApplyCommandLineParam(name, value, options.screenSaver);
            switch (effect.action) {
            case CommandLineAction::Crash: options.crash = true; break;
            case CommandLineAction::ScreenSaver: options.screenSaver = true; break;
            case CommandLineAction::PreviewParent: {
                // strtoll reports overflow through errno but does not clear it first. The end
                // pointer shows whether the whole value was read: 1234 is taken, 12x is not, and a
                // rejected value also clears an earlier window.
                errno = 0;
                char* end = nullptr;
                const long long window = std::strtoll(value.c_str(), &end, 10);
                // Not a number, or 0: no preview window, as a null window handle.
                if (errno == 0 && end != value.c_str() && *end == '\0' && window > 0)
                    options.previewParent = window;
                else
                    options.previewParent.reset();
                break;
            }
            case CommandLineAction::ScreenSaverOptions: options.screenSaverOptions = true; break;
            case CommandLineAction::Ignored: break;
            case CommandLineAction::ChangeDir: options.changeDir = value; break;
            case CommandLineAction::Invalid: options.refusal = effect.message; break;
            }
        });
    return options;
}
