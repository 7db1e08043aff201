// Reading the script set: include order, attributes, replacement, counting.
#include "animation/ScriptTestSupport.h"

#include <filesystem>

namespace {

class ScriptFilesTest : public ScriptTest {};

// Loads the same files twice, once for real with a callback for each step and once only to count.
// Both must come to the same 6, so the count can tell beforehand how many steps a load takes.
TEST_F(ScriptFilesTest, IncludesAreReadBreadthFirstAndOnce)
{
    int steps = 0;
    AnimationStats full(false, std::string(TOLVANE_FIXTURES) + "/animation/", "files_root.xml", [&] { ++steps; });
    AnimationStats count(true, std::string(TOLVANE_FIXTURES) + "/animation/", "files_root.xml");
    // root, then a and b (queued by root), then c (queued by a); the root is not read again.
    const AnimationDefinition& dup = GetAnimationDefinition(L"dup");
    ASSERT_EQ(dup.mCommands.size(), 1u);
    // The file read last wins, so this command shows the order: reading depth first would have put
    // c before b.
    EXPECT_EQ(dup.mCommands[0].mName, L"from-c");
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(count.mCount, steps);
    EXPECT_EQ(full.mCount, steps);
    // A script without commands still counts as defined.
    EXPECT_TRUE(HasAnimationDefinition(L"c"));
    EXPECT_TRUE(GetAnimationDefinition(L"c").mCommands.empty());
}

TEST_F(ScriptFilesTest, CommandsKeepTheirAttributesChildrenAndConditions)
{
    LoadFixture("files_root.xml");
    const AnimationDefinition& one = GetAnimationDefinition(L"one");
    EXPECT_EQ(one.mName, L"one");
    ASSERT_EQ(one.mCommands.size(), 2u);
    const ScriptCommand& move = one.mCommands[0];
    EXPECT_EQ(move.mName, L"move");
    EXPECT_EQ(move.mCode, kCommandMove);
    EXPECT_EQ(move.mIf, L"ready");
    EXPECT_EQ(move.mUnless, L"busy");
    // The conditions are taken out into mIf and mUnless and do not stay among the attributes.
    EXPECT_EQ(move.mAttributes, (ScriptTextMap{{L"x", L"1"}}));
    ASSERT_EQ(move.mChildren.size(), 1u);
    EXPECT_EQ(move.mChildren[0].mName, L"trace");
    const ScriptCommand& plain = one.mCommands[1];
    EXPECT_TRUE(plain.mIf.empty());
    EXPECT_TRUE(plain.mUnless.empty());
    // A command the code does not know is kept under its name, with the unknown code.
    EXPECT_EQ(plain.mCode, kCommandUnknown);
}

TEST_F(ScriptFilesTest, AttributesGoInUtf16Order)
{
    // U+10000 is a surrogate pair in UTF-16, so it comes before U+FF21 (and after U+D7FF).
    LoadScripts("\xEF\xBB\xBF<animations><animation name=\"main\">"
                "<define \U00010000=\"1\" \uFF21=\"\U00010000\" \uD7FF=\"x\"/></animation></animations>");
    const AnimationDefinition& main = GetAnimationDefinition(L"main");
    ASSERT_EQ(main.mCommands.size(), 1u);
    std::vector<std::wstring> names;
    for (const auto& [name, value] : main.mCommands[0].mAttributes)
        names.push_back(name);
    // The first code units decide: 0xD7FF, then 0xD800 of the surrogate pair, then 0xFF21.
    // Comparing whole code points would put U+10000 last.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"\uD7FF", L"\U00010000", L"\uFF21"}));
    // "define" sets them in that order: the later one names the earlier.
    const std::wstring* value = Start(L"main")->FindVariable(L"\uFF21");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, L"1");
}

TEST(CompareUtf16, CodeUnitOrder)
{
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        int order;
    } kCases[] = {
        {L"abc", L"abc", 0},
        {L"ab", L"abc", -1},
        {L"B", L"a", -1},
        {L"\U00010000", L"\uFF21", -1},
        {L"\uD7FF", L"\U00010000", -1},
        {L"\U00010001", L"\U00010000", 1},
        {L"x\U00010000", L"x", 1},
        {L"", L"", 0},
    };
    for (const auto& c : kCases) {
        // Only the sign of the result counts, so it is reduced to -1, 0 or 1 before comparing.
        const int order = CompareUtf16(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.order) << testing::PrintToString(std::wstring(c.a));
        // The map order must agree with the comparison, and equal texts must not be less.
        EXPECT_EQ(Utf16Less()(c.a, c.b), c.order < 0);
    }
}

// A lookup enters the missing name, so asking whether it exists gives a different answer before
// and after.
TEST_F(ScriptFilesTest, MissingNameGivesAnEmptyDefinitionThatThenExists)
{
    EXPECT_FALSE(HasAnimationDefinition(L"nowhere"));
    EXPECT_TRUE(GetAnimationDefinition(L"nowhere").mCommands.empty());
    EXPECT_TRUE(HasAnimationDefinition(L"nowhere"));
}

// The second definition does not add to the first: a and b are gone and only c is left.
TEST_F(ScriptFilesTest, LaterDefinitionReplacesTheEarlierWhole)
{
    LoadScripts(
        R"(<animations><animation name="x"><a/><b/></animation><animation name="x"><c/></animation></animations>)");
    const AnimationDefinition& x = GetAnimationDefinition(L"x");
    ASSERT_EQ(x.mCommands.size(), 1u);
    EXPECT_EQ(x.mCommands[0].mName, L"c");
}

// The inner x is defined while the outer one is still being read, and the outer one, finished
// later, replaces it. What remains is a with its child c; b is gone, and the nested definition is
// no command of its parent. With different names, both definitions stay.
TEST_F(ScriptFilesTest, DefinitionInsideItselfDoesNotFreeItsOpenCommands)
{
    LoadScripts(R"(<animations><animation name="x"><a><animation name="x"><b/></animation><c/></a></animation>
        <animation name="y"><animation name="z"><d/></animation><e/></animation></animations>)");
    const AnimationDefinition& x = GetAnimationDefinition(L"x");
    ASSERT_EQ(x.mCommands.size(), 1u);
    ASSERT_EQ(x.mCommands[0].mChildren.size(), 1u);
    EXPECT_EQ(x.mCommands[0].mChildren[0].mName, L"c");
    EXPECT_EQ(GetAnimationDefinition(L"z").mCommands.size(), 1u);
    ASSERT_EQ(GetAnimationDefinition(L"y").mCommands.size(), 1u);
    EXPECT_EQ(GetAnimationDefinition(L"y").mCommands[0].mName, L"e");
}

// The text nests 50 levels deeper than allowed. Those levels are dropped, but their closing tags
// are still matched, so after is read as a sibling and not lost.
TEST_F(ScriptFilesTest, DeepNestingIsCut)
{
    std::string xml = "<animations><animation name=\"deep\">";
    for (int i = 0; i < kMaxScriptNesting + 50; ++i)
        xml += "<n>";
    for (int i = 0; i < kMaxScriptNesting + 50; ++i)
        xml += "</n>";
    xml += "<after/></animation></animations>";
    LoadScripts(xml);
    const AnimationDefinition& deep = GetAnimationDefinition(L"deep");
    ASSERT_EQ(deep.mCommands.size(), 2u);
    EXPECT_EQ(deep.mCommands[1].mName, L"after");
    int depth = 0;
    for (const ScriptCommand* at = &deep.mCommands[0]; !at->mChildren.empty(); at = &at->mChildren[0])
        ++depth;
    // The walk starts at a command that is itself the first level, so it takes one step fewer than
    // the limit.
    EXPECT_EQ(depth, kMaxScriptNesting - 1);
}

TEST_F(ScriptFilesTest, IncludesStayInsideTheDataFolder)
{
    std::filesystem::create_directories(mFolder.File("data/scripts"));
    // This file lies one folder above the data folder, where an include must not reach.
    WriteFileBytes(mFolder.File("outside.xml"), R"(<animations><animation name="outside"/></animations>)");
    WriteFileBytes(mFolder.File("data/scripts/inside.xml"), R"(<animations><animation name="inside"/></animations>)");
    // The first three includes leave the data folder: by going up, by going down and then up
    // twice, and by an absolute path. The last stays inside and uses a backslash, which is taken
    // as a folder separator.
    WriteFileBytes(mFolder.File("data/root.xml"), R"(<animations><include file="../outside.xml"/>
        <include file="scripts/../../outside.xml"/><include file="/etc/hostname"/><include file="scripts\inside.xml"/></animations>)");
    AnimationStats stats(false, mFolder.File("data/"), "root.xml");
    EXPECT_FALSE(HasAnimationDefinition(L"outside"));
    EXPECT_TRUE(HasAnimationDefinition(L"inside"));
}

}  // namespace
