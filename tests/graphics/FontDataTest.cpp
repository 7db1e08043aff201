/*
 * Runs font descriptor commands against FontData and checks the layers, character data, defines
 * and messages they leave behind. Most tests send single commands through TestFontData::Run, which
 * collects messages in place of showing them; the later ones load real files from a temporary
 * folder to check image paths and line numbers. Layer images come from a loader function installed
 * for the duration of a test, so no picture is decoded. The last test goes through ImageFont and
 * an application object to see the text a user would get.
 */
#include "graphics/FontData.h"
#include "graphics/ImageFont.h"

#include "base/StringUtils.h"
#include "shell/VeltoAppBase.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Records the messages instead of logging them.
class TestFontData : public FontData {
public:
    // Keeps the message twice: bare, for tests that run single commands, and with the file prefix
    // and line number, for tests that load a file. The line is added only while a current command
    // is set.
    bool Error(const std::string& message) override {
        messages.push_back(message);
        full.push_back(mErrorPrefix + message + (mCurrentCommand.empty() ? "" : " on Line " +
                                                 std::to_string(GetCurrentLine())));
        return false;
    }
    bool Run(const std::wstring& command) { return ParseCommand(command); }
    // Finds a layer by the same GetLayer that takes a command's word, so the name rules are those
    // of the commands. The result is null if GetLayer sets no layer.
    FontLayer* Layer(const std::wstring& name) {
        SingleDataElement word(name);
        FontLayer* layer = nullptr;
        GetLayer(&word, layer);
        return layer;
    }
    std::vector<std::string> messages;
    std::vector<std::string> full;
};

// Layer images as the asset registry would hand them out: one per registry name.
class FontDataTest : public testing::Test {
protected:
    // The loader belongs to the FontData class and not to one font, and it captures this fixture.
    // TearDown has to remove it, or a later load would call into a destroyed object.
    void SetUp() override {
        FontData::SetImageLoader([this](const std::string& name, const std::string& path, bool minSubdivide) {
            loads.push_back({name, path, minSubdivide});
            FontData::LayerImage image;
            if (path.find("missing") == std::string::npos) {
                // The address of a map entry serves as the image's identity. A std::map does not
                // move its entries, so one name gives one pointer and two names give two. The
                // pointer is good for comparing only; nothing may read an Image through it.
                image.image = reinterpret_cast<Image*>(&images[name]);
                // The size that image rectangles are checked against: (60 0 8 8) ends at x 68,
                // beyond 64, and is refused.
                image.width = 64;
                image.height = 32;
            }
            return image;
        });
    }
    void TearDown() override { FontData::SetImageLoader(nullptr); }

    struct Load {
        std::string name, path;
        bool minSubdivide;
    };
    // Loader calls in the order they were made.
    std::vector<Load> loads;
    std::map<std::string, int> images;
    TestFontData font;
};

TEST_F(FontDataTest, CommandAndLayerNamesIgnoreCase) {
    EXPECT_TRUE(font.Run(L"createlayer main"));
    EXPECT_TRUE(font.Run(L"CREATELAYER Other"));
    EXPECT_TRUE(font.Run(L"LayerSetAscent MAIN 7"));
    // Writes over the 7 set one line above. Reading back 9 shows that both spellings reached the
    // same layer.
    EXPECT_TRUE(font.Run(L"layersetascent Main 9"));
    ASSERT_NE(font.Layer(L"main"), nullptr);
    EXPECT_EQ(font.Layer(L"mAiN")->mAscent, 9);
    EXPECT_EQ(font.mLayerList.size(), 2u);
    EXPECT_TRUE(font.messages.empty());
}

// The setup commands, parted by ';', must succeed; then command must fail with exactly these
// messages in this order.
struct FailCase {
    const wchar_t* setup;
    const wchar_t* command;
    std::vector<std::string> messages;
};

// Messages are compared to the letter. One bad argument can give two of them: an unknown layer
// name reports "Undefined Layer" from the lookup and then "Invalid Paramater Type" for the
// command.
TEST_F(FontDataTest, FailingCommandsReportTheirMessage) {
    const FailCase cases[] = {
        {L"", L"NoSuchCommand 1", {"Unknown Command"}},
        {L"", L"CreateLayer", {"Invalid Number of Parameters"}},
        {L"", L"SetDefaultPointSize (12)", {"Invalid Paramater Type"}},
        {L"CreateLayer L", L"LayerSetDrawMode L 2", {"Invalid Paramater Type"}},
        {L"", L"LayerSetAscent Nowhere 2", {"Undefined Layer", "Invalid Paramater Type"}},
        {L"CreateLayer L", L"LayerSetCharWidths L ('a' 'b') (1)", {"List Size Mismatch"}},
        {L"CreateLayer L", L"LayerSetImageMap L ('a') ((0 0 1 1))", {"Layer image not set"}},
        {L"CreateLayer L; LayerSetImage L 'g.png'", L"LayerSetImageMap L ('a' 'b') ((0 0 8 8) (60 0 8 8))",
         {"Image rectangle out of bounds"}},
        {L"CreateLayer L", L"LayerSetColorMult L (1 1 1)", {"Invalid Paramater Type"}},
        {L"CreateLayer L", L"LayerSetOffset L (1 2 3)", {"Invalid Paramater Type"}},
        {L"", L"Define 12 (1)", {"Invalid Paramater Type"}},
        {L"CreateLayer L", L"LayerSetCharOffsets L ('a' 'b') ((1 2) (3))", {"Invalid Paramater Type"}},
    };
    for (const FailCase& c : cases) {
        // A new font for each row, so layers and messages of one case cannot leak into the next.
        TestFontData f;
        std::wstring setup = c.setup;
        std::size_t start = 0;
        // Run takes one command at a time, so the setup is cut here. For "CreateLayer L;
        // LayerSetImage L 'g.png'" the ';' is at 13: the first piece is characters 0 to 12, and
        // the second starts at 14 and runs to the end, because substr clips an overlong count. The
        // cut ignores quotes, so a setup text must not hold a quoted ';'.
        while (start < setup.size()) {
            std::size_t end = setup.find(L';', start);
            ASSERT_TRUE(f.Run(setup.substr(start, end - start))) << setup;
            start = end == std::wstring::npos ? setup.size() : end + 1;
        }
        EXPECT_FALSE(f.Run(c.command)) << c.command;
        EXPECT_EQ(f.messages, c.messages) << c.command;
    }
}

TEST_F(FontDataTest, RedefiningANameDropsTheOldValueFirst) {
    EXPECT_TRUE(font.Run(L"Define X (1, 2)"));
    // The old X is gone before the new value is resolved, so the X inside the list cannot be
    // found. The failed command leaves X undefined; it does not bring back (1, 2).
    EXPECT_FALSE(font.Run(L"Define X (X, 3)"));
    EXPECT_EQ(font.GetErrorText(), L"Unable to Dereference \"X\"");
    EXPECT_TRUE(font.messages.empty());  // language errors are no box
    EXPECT_EQ(font.FindDefine(L"x"), nullptr);
    EXPECT_TRUE(font.Run(L"Define Y 'quoted'"));
    EXPECT_TRUE(font.Run(L"Define Z Y"));
    // Z holds the value that Y had, not the word Y, and the quotes are kept so that it still reads
    // as a string.
    EXPECT_EQ(DataElementToString(font.FindDefine(L"Z")), L"'quoted'");
}

// Cuts a row into rectangles side by side. The first starts at x 10 and is 5 wide, so the next
// starts at 15 and is 7 wide; y 20 and height 30 are shared. The width 0 in the given rectangle
// does not appear in the result.
TEST_F(FontDataTest, HorizontalSpanRectangles) {
    EXPECT_TRUE(font.Run(L"CreateHorzSpanRectList R (10, 20, 0, 30) (5, 7)"));
    EXPECT_EQ(DataElementToString(font.FindDefine(L"R")), L"((10, 20, 5, 30), (15, 20, 7, 30))");
}

TEST_F(FontDataTest, LayerValues) {
    EXPECT_TRUE(font.Run(L"CreateLayer L"));
    EXPECT_TRUE(font.Run(L"LayerSetColorMult L (1, 0.5, 0, 1)"));
    EXPECT_TRUE(font.Run(L"LayerSetColorAdd L (0.1, 0, 0, 0)"));
    EXPECT_TRUE(font.Run(L"LayerSetDrawMode L 1"));
    EXPECT_TRUE(font.Run(L"LayerPointRange L 10 20"));
    EXPECT_TRUE(font.Run(L"LayerSetOffset L (-1, 2)"));
    EXPECT_TRUE(font.Run(L"LayerRequireTags L ('bold' 'Big')"));
    EXPECT_TRUE(font.Run(L"LayerExcludeTags L (\"small\")"));
    FontLayer* L = font.Layer(L"L");
    // Color parts are given from 0 to 1 and cut down to whole steps, not rounded: 0.5 * 255 =
    // 127.5 gives 127, and 0.1 * 255 = 25.5 gives 25 below.
    EXPECT_EQ(L->mColorMult, Color(255, 127, 0, 255));
    EXPECT_EQ(L->mColorAdd, Color(25, 0, 0, 0));
    EXPECT_EQ(L->mDrawMode, 1);
    EXPECT_EQ(L->mMinPointSize, 10);
    EXPECT_EQ(L->mMaxPointSize, 20);
    EXPECT_EQ(L->mOffset, Point(-1, 2));
    // Tags are stored in upper case whatever their spelling or kind of quotes.
    EXPECT_EQ(L->mRequiredTags, (std::vector<std::wstring>{L"BOLD", L"BIG"}));
    EXPECT_EQ(L->mExcludedTags, (std::vector<std::wstring>{L"SMALL"}));
}

// Each list command pairs a list of characters with a list of values by position. The commands add
// to the same per-character records, so the checks at the end see the sum of them.
TEST_F(FontDataTest, PerCharacterDataKerningAndCopies) {
    EXPECT_TRUE(font.Run(L"CreateLayer L"));
    EXPECT_TRUE(font.Run(L"LayerSetImage L 'g.png'"));
    EXPECT_TRUE(font.Run(L"LayerSetImageMap L ('A' 'V') ((0 0 8 10) (8 0 7 12))"));
    EXPECT_TRUE(font.Run(L"LayerSetCharOffsets L ('A') ((0 3))"));
    EXPECT_TRUE(font.Run(L"LayerSetCharWidths L ('A' 'V') (9 8)"));
    EXPECT_TRUE(font.Run(L"LayerSetCharOrders L ('V') (-1)"));
    // 'x' has no data: its pair is skipped, the pair after it still counts.
    EXPECT_TRUE(font.Run(L"LayerSetKerningPairs L ('AV' 'xA' 'VA') (-3 5 200)"));
    FontLayer* L = font.Layer(L"L");
    // The layer height follows the taller of the two image rectangles, 10 and 12.
    EXPECT_EQ(L->mHeight, 12);
    EXPECT_EQ(L->GetCharData(L'A')->mImageRect, Rect(0, 0, 8, 10));
    EXPECT_EQ(L->GetCharData(L'A')->mOffset, Point(0, 3));
    EXPECT_EQ(L->GetCharData(L'A')->mWidth, 9);
    EXPECT_EQ(L->GetCharData(L'V')->mOrder, -1);
    EXPECT_EQ(L->GetCharData(L'A')->GetKerning(L'V'), -3);
    // The stored value wraps: 200 - 256 = -56.
    EXPECT_EQ(L->GetCharData(L'V')->GetKerning(L'A'), -56);  // 200 in a signed byte
    EXPECT_EQ(L->GetCharData(L'A')->GetKerning(L'B'), 0);
    EXPECT_EQ(L->GetCharData(L'x'), L->GetCharData(L'A') + (L'x' - L'A'));  // same block, no data set
    // No character near this one was given data, so there is no block to point into and callers
    // must expect null.
    EXPECT_EQ(L->GetCharData(0x4E00), nullptr);

    EXPECT_TRUE(font.Run(L"CreateLayerFrom Copy L"));
    // Changes the original after the copy was made. The copy still answers -3, while the image
    // pointer is shared by both.
    EXPECT_TRUE(font.Run(L"LayerSetKerningPairs L ('AV') (1)"));
    FontLayer* copy = font.Layer(L"Copy");
    EXPECT_EQ(copy->GetCharData(L'A')->GetKerning(L'V'), -3);  // a deep copy
    EXPECT_EQ(copy->mImage, L->mImage);
    EXPECT_EQ(copy->mHeight, 12);
}

// 'bc' is not a single character, so that item is passed over and the command fails at the end
// with one message. The others keep their own values by position: 'd' gets 3, not the 2 that
// belonged to the skipped item.
TEST_F(FontDataTest, SkippedItemsApplyTheRestThenFail) {
    EXPECT_TRUE(font.Run(L"CreateLayer L"));
    EXPECT_FALSE(font.Run(L"LayerSetCharWidths L ('a' 'bc' 'd') (1 2 3)"));
    EXPECT_EQ(font.messages, (std::vector<std::string>{"Invalid Paramater Type"}));
    FontLayer* L = font.Layer(L"L");
    EXPECT_EQ(L->GetCharData(L'a')->mWidth, 1);
    EXPECT_EQ(L->GetCharData(L'd')->mWidth, 3);
}

// A character too large for the tables is left out without failing the command, unlike a malformed
// item. Its value is dropped with it, so 'a' still gets 6 and not 5. Looking it up gives null, and
// its kerning is 0.
TEST_F(FontDataTest, CharactersPastTheTablesAreAbsent) {
    EXPECT_TRUE(font.Run(L"CreateLayer L"));
    std::wstring big(1, static_cast<wchar_t>(0x1F600));
    EXPECT_TRUE(font.Run(L"LayerSetCharWidths L ('" + big + L"' 'a') (5 6)"));
    EXPECT_TRUE(font.Run(L"LayerSetKerningPairs L ('a" + big + L"') (4)"));
    FontLayer* L = font.Layer(L"L");
    EXPECT_EQ(L->GetCharData(static_cast<wchar_t>(0x1F600)), nullptr);
    EXPECT_EQ(L->GetCharData(L'a')->GetKerning(static_cast<wchar_t>(0x1F600)), 0);
    EXPECT_EQ(L->GetCharData(L'a')->mWidth, 6);
}

// Both sides of the map are reduced to eight bits: 0x141 becomes 0x41 and 0x162 becomes 0x62. A
// character that was not mapped stands for itself.
TEST_F(FontDataTest, CharMapTakesTheLowByte) {
    std::wstring high(1, static_cast<wchar_t>(0x141));  // low byte 0x41 'A'
    EXPECT_TRUE(font.Run(L"SetCharMap ('" + high + L"' 'b') ('" + std::wstring(1, static_cast<wchar_t>(0x162)) +
                         L"' 'c')"));
    EXPECT_EQ(font.mCharMap[0x41], static_cast<wchar_t>(0x62));
    EXPECT_EQ(font.mCharMap[L'b'], L'c');
    EXPECT_EQ(font.mCharMap[L'z'], L'z');
}

TEST_F(FontDataTest, LayerNameInUseKeepsTheOldLayerAndGoesOn) {
    EXPECT_TRUE(font.Run(L"CreateLayer L"));
    EXPECT_TRUE(font.Run(L"LayerSetAscent L 4"));
    // Reports a message yet returns true, so a file would go on. A second layer is added to the
    // list, but the name keeps leading to the first one, as the ascent of 4 shows.
    EXPECT_TRUE(font.Run(L"CreateLayer l"));
    EXPECT_EQ(font.messages, (std::vector<std::string>{"Layer Already Exists"}));
    EXPECT_EQ(font.mLayerList.size(), 2u);
    EXPECT_EQ(font.Layer(L"L")->mAscent, 4);
}

// Two fonts in two folders name the same picture. Paths are resolved against the descriptor's
// folder, and the registry names differ, so the fonts do not share an image.
TEST_F(FontDataTest, LoadingAFileResolvesImagesAndReportsTheLine) {
    TempFolder dir;
    CreateDirectories(dir.File("a"));
    CreateDirectories(dir.File("b"));
    WriteFileBytes(dir.File("a/font.txt"),
                   "SetDefaultPointSize 12;\nCreateLayer Main;\nLayerSetImage Main 'glyphs.png';\n");
    WriteFileBytes(dir.File("b/font.txt"),
                   "CreateLayer Main;\nLayerSetImage Main 'glyphs.png';\n\nLayerSetAscent\n Main;\n");
    TestFontData a, b;
    // Must be set before Load: the flag arrives at the image loader as minSubdivide.
    a.mBatch = true;
    EXPECT_TRUE(a.Load(nullptr, dir.File("a/font.txt")));
    EXPECT_TRUE(a.mLoaded);
    EXPECT_EQ(a.mDefaultPointSize, 12);
    EXPECT_FALSE(a.Load(nullptr, dir.File("a/font.txt")));  // loads once
    // The return value tells whether loading was carried out, not whether the descriptor was good.
    // That is what mLoaded is for: this file has a bad command, so Load gives true and mLoaded
    // stays false.
    EXPECT_TRUE(b.Load(nullptr, dir.File("b/font.txt")));
    EXPECT_FALSE(b.mLoaded);
    ASSERT_EQ(b.full.size(), 1u);
    EXPECT_EQ(b.full[0], "Font Descriptor Error in " + dir.File("b/font.txt") +
                             "\r\nInvalid Number of Parameters on Line 5");
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0].path, dir.File("a/glyphs.png"));
    EXPECT_EQ(loads[1].path, dir.File("b/glyphs.png"));
    EXPECT_NE(loads[0].name, loads[1].name);  // each font gets its own image
    EXPECT_TRUE(loads[0].minSubdivide);
    EXPECT_FALSE(loads[1].minSubdivide);
    EXPECT_NE(a.Layer(L"main")->mImage, b.Layer(L"main")->mImage);

    TestFontData missing;
    // A file that does not exist behaves like a bad one: true from Load, mLoaded false.
    EXPECT_TRUE(missing.Load(nullptr, dir.File("none.txt")));
    EXPECT_FALSE(missing.mLoaded);
}

// The application's error box shows the file, the line and the text of the failing command.
class ErrorBoxApp : public VeltoAppBase {
public:
    void ShowErrorMessage(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

TEST_F(FontDataTest, AFontsErrorsGoToTheApplicationsErrorBox) {
    TempFolder dir;
    WriteFileBytes(dir.File("font.txt"), "CreateLayer Main;\n# note\nLayerSetAscent\n  Main;\nCreateLayer Other;\n");
    {
        // Hides the fixture's member of the same name. The block destroys this font before the
        // application object exists.
        ImageFont font(dir.File("font.txt"), false, 1.0);  // no application: nothing shown
        EXPECT_FALSE(font.mFontData->mLoaded);
    }
    // Constructing the application is enough for messages to reach it; the font is not told about
    // it.
    ErrorBoxApp app;
    ImageFont font(dir.File("font.txt"), false, 1.0);
    EXPECT_FALSE(font.mFontData->mLoaded);
    // One box, though another command follows the bad one: the file stops at the first failure.
    ASSERT_EQ(app.shown.size(), 1u);
    EXPECT_EQ(app.shown[0], "Font Descriptor Error in " + dir.File("font.txt") +
                                "\r\nInvalid Number of Parameters on Line 4:\r\n\r\nLayerSetAscent\nMain");
    // The font object remains usable after a failed load and reports no height.
    EXPECT_EQ(font.GetHeight(), 0);
}

} // namespace
