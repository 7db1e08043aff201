/*
 * Checks how a command line is cut into name and value pairs, how a single name is judged, and how
 * a whole line becomes a set of options. Split collects the pairs the parser hands to its
 * callback, in order and with nothing merged. The parser asks for the screensaver mode through a
 * second callback, so a switch early in a line can change how the rest of it is read. The
 * remaining tests cover building the text from program arguments and recognising a screensaver by
 * its file name.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "shell/CommandLine.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The mode stays the same for the whole text here. A mode that changes partway through is
// exercised with ParseCommandLineOptions instead.
Pairs Split(const std::string& text, bool screenSaver = false)
{
    Pairs pairs;
    ParseCommandLineText(
        text, [&] { return screenSaver; },
        [&](const std::string& name, const std::string& value) { pairs.emplace_back(name, value); });
    return pairs;
}

}  // namespace

TEST(ParseCommandLineText, SplitsPairsAtTheFirstSeparatorOnly)
{
    struct Case {
        std::string text;
        Pairs expected;
    };
    // The first = or : outside the name splits a pair, and a space outside quotes ends it. In a="x
    // y"z the quoted space stays in the value, the closing quote ends the pair, and z starts a new
    // one. In a= b the space ends the pair at once, so a has an empty value and b stands alone.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"-changedir=/games", {{"-changedir", "/games"}}},
        {"-changedir:/games", {{"-changedir", "/games"}}},
        {"name=a:b=c", {{"name", "a:b=c"}}},  // values keep their colons
        {"-changedir=C:\\Games", {{"-changedir", "C:\\Games"}}},
        {"url:http://host:80/x", {{"url", "http://host:80/x"}}},
        // The quote that closes a quoted part ends the pair.
        {"\"-changedir\"=/games", {{"-changedir", ""}}},
        {"\"a\"b", {{"a", ""}, {"b", ""}}},
        {"a=\"x y\"z", {{"a", "x y"}, {"z", ""}}},
        {"-changedir=\"/my games/x\"", {{"-changedir", "/my games/x"}}},
        {"\"-changedir=/my games\" -crash", {{"-changedir", "/my games"}, {"-crash", ""}}},
        {"one two", {{"one", ""}, {"two", ""}}},
        {"one   two ", {{"one", ""}, {"two", ""}}},
        {"=value", {}},  // no name: nothing applied
        {"a= b", {{"a", ""}, {"b", ""}}},
        {"a=", {{"a", ""}}},
        {"\"unclosed name", {{"unclosed name", ""}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.expected) << c.text;
}

TEST(ParseCommandLineText, InScreensaverModeTheSpaceAfterSlashPStartsItsValue)
{
    EXPECT_EQ(Split("/p 1234", true), (Pairs{{"/p", "1234"}}));
    // The letter case of the switch does not matter, and the name is passed on as typed. Only the
    // first space is taken as a separator; the second ends the value, so /x is a pair of its own.
    EXPECT_EQ(Split("/P 1234 /x", true), (Pairs{{"/P", "1234"}, {"/x", ""}}));
    EXPECT_EQ(Split("/p:1234", true), (Pairs{{"/p", "1234"}}));
    // Outside screensaver mode the space ends the pair as usual and the number becomes a name.
    EXPECT_EQ(Split("/p 1234", false), (Pairs{{"/p", ""}, {"1234", ""}}));
}

TEST(ApplyCommandLineParam, TheSwitchesAndTheRefusal)
{
    struct Case {
        std::string name;
        bool screenSaver;
        CommandLineAction action;
    };
    // The mode decides as much as the name: /p is accepted only in screensaver mode, while
    // -changedir works only outside it and is ignored, not refused, within it.
    const Case cases[] = {
        {"-crash", false, CommandLineAction::Crash},
        {"-crash", true, CommandLineAction::Crash},
        {"-screensaver", false, CommandLineAction::ScreenSaver},
        {"-changedir", false, CommandLineAction::ChangeDir},
        {"/p", true, CommandLineAction::PreviewParent},
        {"/P", true, CommandLineAction::PreviewParent},
        {"/c", true, CommandLineAction::ScreenSaverOptions},
        {"/C", true, CommandLineAction::ScreenSaverOptions},
        {"/s", true, CommandLineAction::Ignored},
        {"-changedir", true, CommandLineAction::Ignored},
        {"-Crash", false, CommandLineAction::Invalid},  // exact names only
        {"-CHANGEDIR", false, CommandLineAction::Invalid},
        {"/p", false, CommandLineAction::Invalid},
        {"/c", false, CommandLineAction::Invalid},
        {"-fullscreen", false, CommandLineAction::Invalid},
    };
    // The value v is not a number, yet /p still gives PreviewParent, so the action depends on name
    // and mode alone.
    for (const Case& c : cases)
        EXPECT_EQ(ApplyCommandLineParam(c.name, "v", c.screenSaver).action, c.action) << c.name;

    const CommandLineEffect refused = ApplyCommandLineParam("-bogus", "1", false);
    // The message quotes the name and leaves out the value.
    EXPECT_EQ(refused.message, L"Invalid command line parameter: -bogus");
}

TEST(ParseCommandLineOptions, CollectsWhatTheLineAsksFor)
{
    const CommandLineOptions plain = ParseCommandLineOptions("-changedir=/data/tolvane -crash", false);
    EXPECT_EQ(plain.changeDir, std::optional<std::string>("/data/tolvane"));
    EXPECT_TRUE(plain.crash);
    EXPECT_FALSE(plain.screenSaver);
    EXPECT_FALSE(plain.refusal);

    // "-screensaver" switches the mode for the rest of the line.
    const CommandLineOptions saver = ParseCommandLineOptions("-screensaver /p 4242", false);
    EXPECT_TRUE(saver.screenSaver);
    // Without the switch before it, /p would be refused as unknown and 4242 would be a separate
    // name.
    EXPECT_EQ(saver.previewParent, std::optional<long long>(4242));
    EXPECT_FALSE(saver.refusal);

    EXPECT_TRUE(ParseCommandLineOptions("/c:77", true).screenSaverOptions);
    // Text that is not a number, and zero, both leave the parent window unset.
    EXPECT_FALSE(ParseCommandLineOptions("/p nonsense", true).previewParent);
    EXPECT_FALSE(ParseCommandLineOptions("/p 0", true).previewParent);
}

TEST(ParseCommandLineOptions, StopsAtTheFirstUnknownName)
{
    const CommandLineOptions options = ParseCommandLineOptions("-what=1 -changedir=/x -also", false);
    ASSERT_TRUE(options.refusal);
    EXPECT_EQ(*options.refusal, L"Invalid command line parameter: -what");
    // The -changedir pair is valid but comes after the refused one, so it is not applied.
    EXPECT_FALSE(options.changeDir);
}

TEST(CommandLineTextFromArguments, QuotesWordsWithSpacesSoTheyStayOnePair)
{
    // The first entry is the program itself and is left out of the text. The empty last argument
    // becomes a pair of quotes.
    const char* argv[] = {"/usr/games/tolvane", "-changedir=/my games", "-crash", ""};
    const std::string text = CommandLineTextFromArguments(4, argv);
    EXPECT_EQ(text, "\"-changedir=/my games\" -crash \"\"");
    // Splitting the text gives back the arguments. The empty quotes have no name and therefore add
    // no pair.
    EXPECT_EQ(Split(text), (Pairs{{"-changedir", "/my games"}, {"-crash", ""}}));
    EXPECT_EQ(CommandLineTextFromArguments(1, argv), "");
}

TEST(IsScreenSaverProgram, LooksAtTheExtensionOfTheFileName)
{
    EXPECT_TRUE(IsScreenSaverProgram("/opt/tolvane/Tolvane.scr"));
    EXPECT_TRUE(IsScreenSaverProgram("C:\\Games\\TOLVANE.SCR"));
    EXPECT_FALSE(IsScreenSaverProgram("/opt/tolvane/tolvane"));
    // A folder ending in .scr does not count; only the last part of the path is examined.
    EXPECT_FALSE(IsScreenSaverProgram("/opt/x.scr/tolvane"));
    // The extension must match whole, so one that merely begins with scr is not enough.
    EXPECT_FALSE(IsScreenSaverProgram("/opt/tolvane.scrx"));
    EXPECT_FALSE(IsScreenSaverProgram(""));
}
