// Attribute access on the current command: one-level resolution, truth, comma lists.
#include "animation/ScriptTestSupport.h"

#include "animation/EasingCurve.h"

namespace {

// Builds a script around a single command, so a test states only the attributes it needs.
class AttributesTest : public ScriptTest {
protected:
    // An unattached widget whose current command is the one given.
    TracingWidget& At(const std::string& command)
    {
        LoadScripts("<animations><animation name=\"one\">" + command + "</animation></animations>");
        // The widget has the name of the script's only animation. A second call to At replaces it,
        // which ends the reference returned before.
        mWidget = std::make_unique<TracingWidget>(L"one", &mTrace);
        return *mWidget;
    }
    std::unique_ptr<TracingWidget> mWidget;
};

// The same text can differ by where it comes from: "yes" is true as the value of a variable but
// false as a plain text that names no variable.
TEST_F(AttributesTest, ConditionTruth)
{
    TracingWidget& w = At("<x/>");
    const struct {
        const wchar_t* value;  // null: no variable named "v"
        const wchar_t* text;
        bool expected;
    } cases[] = {
        {L"0", L"v", false},      {L"0.000000", L"v", false}, {L"00", L"v", false},   {L"0x1", L"v", false},
        {L"", L"v", false},       {L"false", L"v", false},    {L"0.5", L"v", true},   {L"-0", L"v", true},
        {L"no", L"v", true},      {L"2", L"v", true},         {L"yes", L"v", true},   {nullptr, L"yes", false},
        {nullptr, L"true", true}, {nullptr, L"1", true},      {nullptr, L"0", false}, {nullptr, L"True", false},
    };
    for (const auto& c : cases) {
        // Without this, the cases with a null value would still find the variable of an earlier
        // case.
        w.mVariables.clear();
        if (c.value)
            w.SetVariable(L"v", c.value);
        EXPECT_EQ(w.EvaluateCondition(c.text), c.expected) << (c.value ? c.value : L"-") << " " << c.text;
    }
}

TEST_F(AttributesTest, OneLevelResolution)
{
    TracingWidget& w = At(R"(<x red="red" name="score" empty="" n="7px" f="2.5" b="flag"/>)");
    w.SetVariable(L"red", L"5");
    // Names another variable on purpose: resolving twice would give "5" and not "red".
    w.SetVariable(L"score", L"red");
    w.SetVariable(L"flag", L"1");
    EXPECT_EQ(w.GetAttribute(L"red"), L"5");
    EXPECT_EQ(w.GetAttribute(L"name"), L"red");  // a value is never resolved again
    EXPECT_EQ(w.GetRawAttribute(L"name"), L"score");
    EXPECT_TRUE(w.HasAttribute(L"empty"));
    // An attribute that is present but empty counts as given, so the fallback is not used.
    EXPECT_EQ(w.GetAttributeOr(L"empty", L"fallback"), L"");
    EXPECT_EQ(w.GetAttributeOr(L"absent", L"fallback"), L"fallback");
    // The integer form reads the leading digits of "7px", while the float form below gives 0 for
    // the same text.
    EXPECT_EQ(w.GetAttributeInt(L"n"), 7);
    EXPECT_EQ(w.GetAttributeIntOr(L"absent", -3), -3);
    EXPECT_EQ(w.GetAttributeFloat(L"f"), 2.5f);
    EXPECT_EQ(w.GetAttributeFloat(L"n"), 0.0f);
    EXPECT_EQ(w.GetAttributeFloatOr(L"absent", 0.004f), 0.004f);
    EXPECT_TRUE(w.GetAttributeBool(L"b"));
    EXPECT_FALSE(w.GetAttributeBool(L"empty"));
    EXPECT_TRUE(w.GetAttributeBoolOr(L"absent", true));
    EXPECT_EQ(w.GetAttributeSound(L"absent"), 0);
}

// Spaces around an item are trimmed. An empty item is kept at the start or in the middle but
// dropped after a final comma, so "1,,2" has three items and "1,2," has two.
TEST_F(AttributesTest, CommaLists)
{
    TracingWidget& w = At(R"(<x a=" x , y ,z" b="1,,2" c="1,2," d="p, q" e=" " f=",x"/>)");
    w.SetVariable(L"q", L"resolved");
    using List = std::vector<std::wstring>;
    EXPECT_EQ(w.SplitCommaList(L"a", false), (List{L"x", L"y", L"z"}));
    EXPECT_EQ(w.SplitCommaList(L"b", false), (List{L"1", L"", L"2"}));
    EXPECT_EQ(w.SplitCommaList(L"c", false), (List{L"1", L"2"}));
    // With false, each item that names a variable is replaced by its value; with true, the items
    // stay as written.
    EXPECT_EQ(w.SplitCommaList(L"d", false), (List{L"p", L"resolved"}));
    EXPECT_EQ(w.SplitCommaList(L"d", true), (List{L"p", L"q"}));
    // A blank text gives no items at all, the same as an absent attribute.
    EXPECT_EQ(w.SplitCommaList(L"e", false), List{});
    EXPECT_EQ(w.SplitCommaList(L"f", false), (List{L"", L"x"}));
    EXPECT_EQ(w.SplitCommaList(L"absent", false), List{});
}

TEST_F(AttributesTest, CurvesReadTheCommandsParameters)
{
    // The command has no attributes, so the linear curve must work without parameters.
    TracingWidget& w = At(R"(<x/>)");
    std::unique_ptr<EasingCurve> linear(w.ParseCurve(L"linear"));
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->Evaluate(0.25f), 0.25f);
    EXPECT_EQ(w.ParseCurve(L"no-such-curve"), nullptr);
}

}  // namespace
