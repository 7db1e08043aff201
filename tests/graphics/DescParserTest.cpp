/*
 * Feeds descriptor text to DescParser at several levels: whole files, single commands, word lists,
 * and the conversion of parsed elements to strings, numbers and lists. RecordingParser takes the
 * place of a real command handler and keeps the words it was given, so a test compares plain text.
 * The Defines fixture puts values straight into the parser's define map and then resolves names
 * against it. Failures are checked through the return value and the error text, which stay in the
 * parser object after a call.
 */
#include "graphics/DescParser.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Records every command as the text of its word list.
class RecordingParser : public DescParser {
public:
    // The command is stored before the verdict, so a refused command also appears in the list: "A
    // 1; FAIL; C 3;" leaves (A, 1) and (FAIL).
    bool HandleCommand(ListDataElement& words) override {
        commands.push_back(DataElementToString(&words));
        return failOn.empty() || commands.back().find(failOn) == std::wstring::npos;
    }
    std::vector<std::wstring> commands;
    // Searched for as a substring of the recorded text. Empty turns refusal off.
    std::wstring failOn;
};

// One descriptor file with the return value expected of LoadDescriptor and the commands expected
// to reach the handler, in order.
struct FileCase {
    const char* what;
    std::string file;
    bool ok;
    std::vector<std::wstring> commands;
};

// The rows with ok false and no commands fail while the text is being split, before the handler is
// called. The FAIL row is refused by the handler itself.
TEST(DescParser, FilesSplitIntoCommands) {
    const FileCase cases[] = {
        {"only comments and blanks", "# a comment\n\n   \t\n  # another; still comment\n ; ;\n", true, {}},
        {"two commands on a line", "A 1; B 2;\n", true, {L"(A, 1)", L"(B, 2)"}},
        {"a comment after a command", "A 1; # note; B 2\nC 3;", true, {L"(A, 1)", L"(C, 3)"}},
        {"last command without ';'", "A 1;\nB 2", true, {L"(A, 1)", L"(B, 2)"}},
        {"'#' inside a line is a character", "A x#y;", true, {L"(A, x#y)"}},
        {"a command over several lines", "A (1,\n   2)\n  3;\r\n", true, {L"(A, (1, 2), 3)"}},
        {"';' inside quotes", "A 'x;y' \"p;q\";", true, {L"(A, 'x;y', \"p;q\")"}},
        {"a comment line inside an open quote", "A 'x\n# dropped\ny';", true, {L"(A, 'x\ny')"}},
        {"an escaped quote stays in the quote", "A 'it\\'s;' B;", true, {L"(A, 'it's;', B)"}},
        {"a failing command stops the file", "A 1; FAIL; C 3;", false, {L"(A, 1)", L"(FAIL)"}},
        {"a list as the command", "(A) 1;", false, {}},
        {"an unterminated list", "A (1, 2;", false, {}},
    };
    for (const FileCase& c : cases) {
        TempFolder dir;
        WriteFileBytes(dir.File("font.txt"), c.file);
        // A new parser for each row, since commands pile up in the object.
        RecordingParser p;
        // Set for all rows, but it matches just the row whose text contains FAIL.
        p.failOn = L"FAIL";
        EXPECT_EQ(p.LoadDescriptor(dir.File("font.txt")), c.ok) << c.what;
        EXPECT_EQ(p.commands, c.commands) << c.what;
    }
}

TEST(DescParser, AMissingFileFails) {
    TempFolder dir;
    RecordingParser p;
    EXPECT_FALSE(p.LoadDescriptor(dir.File("missing.txt")));
    // The failure is also kept in the parser, so it can be asked for after the return value is
    // gone.
    EXPECT_TRUE(p.HasFailed());
}

// One text for ParseToList. The result column is read according to ok: the printed list on
// success, the error text otherwise.
struct SplitCase {
    const wchar_t* text;
    bool ok;
    const wchar_t* result;  // the list, or the error text
};

// In the expected text the outer parentheses belong to the list that ParseToList fills, and the
// inner ones come from the input. So "(1,2)" prints as ((1, 2)), a list holding one list, while
// "x\\,y" prints as (x,y), a single word with a comma in it.
TEST(DescParser, CommandTextsSplitIntoWordsAndLists) {
    const SplitCase cases[] = {
        {L"(1,2)", true, L"((1, 2))"},
        {L"( 1 2 )", true, L"((1, 2))"},
        {L"(1,, 2)", true, L"((1, 2))"},
        {L"(a,b)c", true, L"((a, b), c)"},
        {L"x\\,y", true, L"(x,y)"},
        {L"'a,b'", true, L"('a,b')"},
        {L"\"it's\" 'say \"hi\"'", true, L"(\"it's\", 'say \"hi\"')"},
        {L"((1 (2)) 3)", true, L"(((1, (2)), 3))"},
        {L"a(b)", false, L"Unexpected List Start"},
        {L"a)", false, L"Unexpected List End"},
        {L"'abc", false, L"Unterminated Single Quotes"},
        {L"\"abc", false, L"Unterminated Double Quotes"},
        {L"(a (b)", false, L"Unterminated List"},
    };
    for (const SplitCase& c : cases) {
        RecordingParser p;
        ListDataElement list;
        bool ok = p.ParseToList(c.text, &list, false, nullptr);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(ok ? DataElementToString(&list) : p.GetErrorText(), c.result) << c.text;
    }
}

TEST(DescParser, DeeplyNestedListsAreRefused) {
    RecordingParser p;
    ListDataElement list;
    // Ten thousand open parentheses that are not closed. The nesting error has to come first,
    // before the end of the text could be reported as an unterminated list.
    std::wstring text(10000, L'(');
    EXPECT_FALSE(p.ParseToList(text, &list, false, nullptr));
    EXPECT_EQ(p.GetErrorText(), L"List Nesting Too Deep");
    // Nothing half built is left in the caller's list after the refusal.
    EXPECT_TRUE(list.mElementVector.empty());
}

TEST(DescParser, EmptyCommandsSucceedAndListCommandsFail) {
    RecordingParser p;
    // Separators alone make an empty command, which succeeds without reaching HandleCommand.
    EXPECT_TRUE(p.ParseCommand(L" , \n "));
    EXPECT_TRUE(p.commands.empty());
    // The first item must be a word, because it names the command. A list in that place is an
    // error of the language, found before the handler is asked.
    EXPECT_FALSE(p.ParseCommand(L"(a) b"));
    EXPECT_EQ(p.GetErrorText(), L"Missing Command");
}

TEST(DescParser, UnquoteAndImmediateValues) {
    EXPECT_EQ(UnquoteString(L"'abc'"), L"abc");
    // A doubled quote inside a string of the same quote stands for one quote character. In the
    // double-quoted line below, the single quote needs no doubling.
    EXPECT_EQ(UnquoteString(L"'it''s'"), L"it's");
    EXPECT_EQ(UnquoteString(L"\"it's\""), L"it's");
    EXPECT_EQ(UnquoteString(L"plain"), L"plain");
    EXPECT_EQ(UnquoteString(L""), L"");
    // The whole word need not be a valid number: 9x, -a and a lone + count as immediate too. Such
    // a word is taken as a value and not looked up as a define, so a bad number shows up later, at
    // conversion.
    for (const wchar_t* s : {L"0", L"9x", L"-a", L"+", L"'q'", L"\"q\""})
        EXPECT_TRUE(IsImmediateValue(s)) << s;
    for (const wchar_t* s : {L"", L"abc", L"_1", L"(1)"})
        EXPECT_FALSE(IsImmediateValue(s)) << s;
}

// Holds a parser with defines and the list that owns the elements under test.
class Defines : public testing::Test {
protected:
    // Stores the one element parsed from value under name exactly as written. The tests use
    // upper-case keys and look them up in lower case. An ASSERT that fails here leaves this helper
    // but not the calling test.
    void Define(const std::wstring& name, const std::wstring& value) {
        ListDataElement list;
        ASSERT_TRUE(p.ParseToList(value, &list, false, nullptr));
        ASSERT_EQ(list.mElementVector.size(), 1u);
        DataElement* v = list.mElementVector[0];
        // The element now belongs to the define map. The local list has to let go of it before it
        // is destroyed at the end of the function.
        list.mElementVector.clear();
        p.mDefineMap[name] = v;
    }
    // The returned element is owned by held and lives until the next Parse, so use it up before
    // parsing again. If nothing was parsed, at(0) throws instead of giving a bad pointer.
    DataElement* Parse(const std::wstring& text) {
        held.Clear();
        EXPECT_TRUE(p.ParseToList(text, &held, false, nullptr));
        return held.mElementVector.at(0);
    }
    RecordingParser p;
    ListDataElement held;
};

// Word by word: a becomes the list (1, 2), 3 stays, 'q' loses its quotes, the gap between the two
// commas adds nothing, and the nested (A) becomes a list holding (1, 2).
TEST_F(Defines, AListDefineIsInsertedAsOneNestedList) {
    Define(L"A", L"(1, 2)");
    ListDataElement out;
    // The cast is unchecked. It holds because the text is in parentheses, which makes the parsed
    // element a list.
    ASSERT_TRUE(p.Dereference(static_cast<ListDataElement*>(Parse(L"(a, 3, 'q', , (A))")), &out));
    EXPECT_EQ(DataElementToString(&out), L"((1, 2), 3, q, ((1, 2)))");
    EXPECT_FALSE(p.Dereference(static_cast<ListDataElement*>(Parse(L"(B)")), &out));
    EXPECT_EQ(p.GetErrorText(), L"Unable to Dereference \"B\"");
}

// A short text can grow a lot: 5000 uses of a 16-item define come to 80000 values from about 10000
// characters. The limit therefore applies to the resolved values and not to the length of the
// text.
TEST_F(Defines, ValuesGrowingPastTheLimitAreRefused) {
    Define(L"A", L"(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16)");
    std::wstring text = L"(";
    for (int i = 0; i < 5000; ++i)
        text += L"A ";
    text += L")";
    ListDataElement out;
    EXPECT_FALSE(p.Dereference(static_cast<ListDataElement*>(Parse(text)), &out));
    EXPECT_EQ(p.GetErrorText(), L"List Too Large");
}

TEST_F(Defines, ConversionsOfWordsAndLists) {
    Define(L"NAME", L"'Big Font'");
    Define(L"NUMS", L"(1, 0x10, -3)");
    Define(L"REALS", L"(0.5, 1, -2.25)");
    std::wstring s;
    EXPECT_TRUE(p.DataToString(Parse(L"name"), s));
    EXPECT_EQ(s, L"Big Font");
    EXPECT_TRUE(p.DataToString(Parse(L"'x''y'"), s));
    EXPECT_EQ(s, L"x'y");
    EXPECT_TRUE(p.DataToString(Parse(L"free"), s));  // a bare word stands for itself
    EXPECT_EQ(s, L"free");
    // A string must come from one word, so a define that holds a list fails just as a list written
    // in place does.
    EXPECT_FALSE(p.DataToString(Parse(L"nums"), s));
    EXPECT_FALSE(p.DataToString(Parse(L"(1)"), s));

    std::vector<int> ints;
    EXPECT_TRUE(p.DataToIntVector(Parse(L"nums"), ints));
    // 0x10 is read as hexadecimal, giving 16.
    EXPECT_EQ(ints, (std::vector<int>{1, 16, -3}));
    EXPECT_TRUE(p.DataToIntVector(Parse(L"(4 5)"), ints));
    // The vector is refilled and not appended to: nothing of 1, 16, -3 is left.
    EXPECT_EQ(ints, (std::vector<int>{4, 5}));
    std::vector<double> reals;
    EXPECT_TRUE(p.DataToDoubleVector(Parse(L"reals"), reals));
    EXPECT_EQ(reals, (std::vector<double>{0.5, 1, -2.25}));
    EXPECT_FALSE(p.DataToDoubleVector(Parse(L"(1 -x)"), reals));
    EXPECT_EQ(reals, (std::vector<double>{1}));  // what converted stays

    std::vector<std::wstring> strings;
    EXPECT_TRUE(p.DataToStringVector(Parse(L"('a b' \"c\" 7)"), strings));
    EXPECT_EQ(strings, (std::vector<std::wstring>{L"a b", L"c", L"7"}));
    EXPECT_FALSE(p.DataToStringVector(Parse(L"('a b' c)"), strings));  // c is no define
    // A nested list cannot become a string. It is the first item here, so the vector ends up
    // empty, without leftovers from the calls before.
    EXPECT_FALSE(p.DataToStringVector(Parse(L"((1) 2)"), strings));
    EXPECT_TRUE(strings.empty());
    // Clears the text left by earlier failures, so the next check proves that a define of the
    // wrong kind fails without setting an error. An unknown name, tried after it, does set one.
    p.SetError(L"");
    EXPECT_FALSE(p.DataToStringVector(Parse(L"name"), strings));  // a define holding a word
    EXPECT_EQ(p.GetErrorText(), L"");
    EXPECT_FALSE(p.DataToStringVector(Parse(L"nothing"), strings));
    EXPECT_EQ(p.GetErrorText(), L"Unable to Dereference \"nothing\"");

    ListDataElement list;
    EXPECT_TRUE(p.DataToList(Parse(L"nums"), &list));
    // The items stay words: 0x10 keeps its spelling, as no number conversion takes place.
    EXPECT_EQ(DataElementToString(&list), L"(1, 0x10, -3)");
    EXPECT_FALSE(p.DataToList(Parse(L"name"), &list));
}

} // namespace
