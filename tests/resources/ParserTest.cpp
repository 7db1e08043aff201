/*
 * Small XML files are run through subclasses of Parser, and the tests look at what the handlers
 * received. RecordingParser keeps the calls in order, while TypedParser keeps the converted
 * attributes of the element. The fixture replaces the message box with a hook that collects
 * caption and text in mBoxes, so errors can be compared and an empty list proves that none was
 * shown.
 */
#include "resources/Parser.h"

#include "platform/MessageBox.h"
#include "resources/PakInterface.h"

#include "ResourceTestFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace restest;

namespace {

// Records every handler call, with the attributes read through the getters.
class RecordingParser : public Parser {
public:
    void HandleElementStart(const std::wstring& name) override { mCalls.push_back(L"start " + name); }
    void HandleElementEnd(const std::wstring& name) override { mCalls.push_back(L"end " + name); }
    void HandleText(const std::wstring& text) override { mCalls.push_back(L"text " + text); }
    std::vector<std::wstring> mCalls;
};

// Every start element overwrites the fields, so the documents used with it hold a single element.
class TypedParser : public Parser {
public:
    void HandleElementStart(const std::wstring&) override
    {
        mInt = GetAttributeInt(L"n");
        mFloat = GetAttributeFloat(L"f");
        mBool = GetAttributeBool(L"b");
        mIntDefault = GetAttributeIntOrDefault(L"d", 255);
        mFloatDefault = GetAttributeFloatOrDefault(L"g", 0.5f);
        mHasN = HasAttribute(L"n");
        // The address is kept and read after LoadFile has returned, so the string given for a
        // missing attribute must outlive the parsing.
        mMissing = &GetAttribute(L"missing");
    }
    // Starting at -1 tells a getter that returned 0 from a handler that was never called.
    int mInt = -1, mIntDefault = -1;
    float mFloat = -1, mFloatDefault = -1;
    bool mBool = false, mHasN = false;
    const std::wstring* mMissing = nullptr;
};

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetMessageBoxHook([this](const MessageBoxRequest& r) {
            mBoxes.push_back(r.mCaption + ": " + r.mText);
            return MessageBoxResult::Ok;
        });
    }
    // The hook captures this, so it must be removed before the fixture is destroyed.
    void TearDown() override { SetMessageBoxHook(nullptr); }

    // Each call replaces the same file. The properties folder is where Load looks for a bare name,
    // and the returned full path suits LoadFile.
    std::string Write(const std::string& xml)
    {
        WriteFile(mDir.File("properties/t.xml"), xml);
        return mDir.File("properties/t.xml");
    }

    TempFolder mDir;
    std::vector<std::string> mBoxes;
};

}  // namespace

TEST_F(ParserTest, HandlersSeeItemsInDocumentOrder)
{
    RecordingParser p;
    p.LoadFile(Write("<?xml version=\"1.0\"?><a><b x=\"1\"/>hi <!-- c --> there</a>"));
    // A comment splits the text into two calls, each trimmed, and the self-closing b gives both a
    // start and an end. The instruction reaches no handler.
    EXPECT_EQ(p.mCalls, (std::vector<std::wstring>{L"start a", L"start b", L"end b", L"text hi", L"text there",
                                                   L"end a"}));
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ParserTest, TypedGetters)
{
    // Defaults apply only when the attribute is absent: an empty d gives 0, not 255. Integers stop
    // at the first character that does not fit, so 12px is 12 and -0x10 is 0, as hex is taken only
    // without a sign. A float is not cut short that way: 1e3 gives 0, not 1. Only "1" and a
    // lower-case "true" count as true here.
    struct Case {
        const char* xml;
        int n;
        float f;
        bool b;
        int d;
        float g;
    } cases[] = {
        {"<a n=\"7\" f=\"2.5\" b=\"1\"/>", 7, 2.5f, true, 255, 0.5f},
        {"<a n=\"12px\" f=\"x\" b=\"true\" d=\"\" g=\"\"/>", 12, 0, true, 0, 0},
        {"<a n=\"-0x10\" f=\"-0.25\" b=\"TRUE\" d=\"0x1F\" g=\"3\"/>", 0, -0.25f, false, 31, 3},
        {"<a n=\"0x1F\" f=\"1e3\" b=\"yes\" d=\"-3\"/>", 31, 0, false, -3, 0.5f},
        {"<a/>", 0, 0, false, 255, 0.5f},
    };
    for (const Case& c : cases) {
        TypedParser p;
        p.LoadFile(Write(c.xml));
        EXPECT_EQ(p.mInt, c.n) << c.xml;
        EXPECT_FLOAT_EQ(p.mFloat, c.f) << c.xml;
        EXPECT_EQ(p.mBool, c.b) << c.xml;
        EXPECT_EQ(p.mIntDefault, c.d) << c.xml;
        EXPECT_FLOAT_EQ(p.mFloatDefault, c.g) << c.xml;
        ASSERT_NE(p.mMissing, nullptr);
        EXPECT_TRUE(p.mMissing->empty());
    }
    EXPECT_EQ(ConvertToInt(L"42abc"), 42);
    EXPECT_FLOAT_EQ(ConvertToFloat(L"1.5"), 1.5f);
}

TEST_F(ParserTest, EmptyOrCommentOnlyFilesCallNothingAndShowNothing)
{
    for (const char* xml : {"", "  \n\t", "<!-- a -->\n<!-- b -->"}) {
        RecordingParser p;
        p.LoadFile(Write(xml));
        EXPECT_TRUE(p.mCalls.empty()) << xml;
    }
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ParserTest, MissingFileIsSkippedSilently)
{
    RecordingParser p;
    p.LoadFile(mDir.File("nothing.xml"));
    p.Load("nothing-either.xml");
    EXPECT_TRUE(p.mCalls.empty());
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ParserTest, SyntaxErrorShowsTextLineAndFileAfterTheItemsBeforeIt)
{
    ScopedCurrentFolder cd(mDir.Path());
    Write("<assets>\n  <image id=\"a\"/>\n  <<\n</assets>");
    RecordingParser p;
    p.Load("t.xml");
    EXPECT_EQ(p.mCalls, (std::vector<std::wstring>{L"start assets", L"start image", L"end image"}));
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0], "FATAL ERROR: Unexpected '<' on Line 3 in File 'properties/t.xml'");
}

TEST_F(ParserTest, ErrorTextKeepsNonAsciiCharacters)
{
    // The leading UTF-8 mark makes C3 A9 one character. The message must turn it back into the
    // same two bytes.
    Write("\xEF\xBB\xBF<caf\xC3\xA9></b>");
    RecordingParser p;
    p.LoadFile(mDir.File("properties/t.xml"));
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0], "FATAL ERROR: End 'b' Doesn't Match Start 'caf\xC3\xA9' on Line 1 in File '" +
                             mDir.File("properties/t.xml") + "'");
}

TEST_F(ParserTest, ErrorHandlerCanBeReplaced)
{
    // A lambda without captures can still reach a static. It outlives the test, so it is cleared
    // in case the test is repeated in one process.
    static std::vector<std::wstring> seen;
    seen.clear();
    SetParserErrorHandler([](const std::wstring& m) { seen.push_back(m); });
    RecordingParser p;
    p.LoadFile(Write("</x>"));
    // TearDown resets only the message box hook, so the handler has to be withdrawn here or it
    // would receive the errors of later tests.
    SetParserErrorHandler(nullptr);
    EXPECT_EQ(seen, (std::vector<std::wstring>{L"Unexpected End on Line 1 in File '" +
                                               WidenString(mDir.File("properties/t.xml")) + L"'"}));
    EXPECT_TRUE(mBoxes.empty());
}

TEST_F(ParserTest, LoadReadsThePropertiesFolderOfThePackFirst)
{
    WritePack(mDir.File("main.pak"), {{"properties\\t.xml", "<packed/>"}});
    PakInterface pak;
    ASSERT_TRUE(pak.AddPakFile(mDir.File("main.pak")));
    ScopedCurrentFolder cd(mDir.Path());
    // The same name exists in both places with different root elements, so the recorded calls show
    // which file was read.
    Write("<loose/>");
    RecordingParser p;
    p.Load("T.XML");
    EXPECT_EQ(p.mCalls, (std::vector<std::wstring>{L"start packed", L"end packed"}));
}
