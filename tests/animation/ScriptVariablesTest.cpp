// The variable commands: each case runs a few commands and reads one variable.
#include "animation/ScriptTestSupport.h"

#include <cmath>
#include <limits>

#include "animation/LiveValues.h"
#include "resources/Constants.h"
#include "resources/Localization.h"

namespace {

// Checks script commands that compute, compare, format and look up variables. Each table row is
// wrapped into a definition "main", run by attaching a tracing widget, and judged by the text of
// one variable, which is ready as soon as Start returns. The separate tests cover what a row
// cannot express: random ranges, integers read through a live handle, the length limit, lookups in
// the global constant and text maps, and the conversion from double to int.
struct VariableCase {
    const char* commands;
    const wchar_t* variable;
    const wchar_t* value;  // null: the variable does not exist
};

// Values are text: real results carry six decimals, integer and boolean results none. Without
// value1 a command starts from the named variable, so n=2 plus 0.5 gives 2.5; an undefined one
// counts as 0 in add, but append takes its name as text and gives "sx". An attribute that names a
// variable is replaced by its value. Mod keeps the sign of the dividend and gives 0 for a zero
// divisor. Format fills a template with one conversion that fits the given argument; templates
// with two, with a mismatched type, or with "%n", "%*d" or "%ld" come back unchanged.
const VariableCase kVariableCases[] = {
    {R"(<add name="n" value="1"/>)", L"n", L"1.000000"},
    {R"(<define n="2"/><add name="n" value="0.5"/>)", L"n", L"2.500000"},
    {R"(<subtract name="n" value1="1" value2="3"/>)", L"n", L"-2.000000"},
    {R"(<multiply name="n" value1="1.5" value2="4"/>)", L"n", L"6.000000"},
    {R"(<divide name="n" value1="1" value2="0"/>)", L"n", L"inf"},
    {R"(<mod name="n" value1="-7" value2="3"/>)", L"n", L"-1"},
    {R"(<mod name="n" value1="7" value2="0"/>)", L"n", L"0"},
    {R"(<mod name="n" value1="-2147483648" value2="-1"/>)", L"n", L"0"},
    {R"(<int name="n" value="-2.7"/>)", L"n", L"-2"},
    {R"(<define v="2.500000"/><int name="n" value="v"/>)", L"n", L"2"},
    {R"(<define n="9"/><sqrt name="n"/>)", L"n", L"3.000000"},
    {R"(<dist name="d" x="3" y="4"/>)", L"d", L"5.000000"},
    {R"(<dist name="d" x1="4" y1="6" x2="1" y2="2"/>)", L"d", L"5.000000"},
    {R"(<abs name="n" value="-3"/>)", L"n", L"3.000000"},
    {R"(<define n="15"/><clamp name="n" min="0" max="10"/>)", L"n", L"10.000000"},
    {R"(<define n="-5"/><clamp name="n" min="0" max="10"/>)", L"n", L"0.000000"},
    {R"(<sin name="n" value="90"/>)", L"n", L"1.000000"},
    {R"(<cos name="n" value="180"/>)", L"n", L"-1.000000"},
    {R"(<atan name="n" x="-1" y="0"/>)", L"n", L"180.000000"},
    {R"(<rand name="n" min="4" max="4"/>)", L"n", L"4.000000"},
    {R"(<randint name="n" min="5" max="5"/>)", L"n", L"5"},
    {R"(<undefine name="gone"/>)", L"gone", nullptr},
    {R"(<less-than name="b" value1="1" value2="2"/>)", L"b", L"1"},
    {R"(<greater-than-or-equal-to name="b" value1="1" value2="2"/>)", L"b", L"0"},
    {R"(<equal-to name="b" value1="2.0" value2="2"/>)", L"b", L"1"},
    {R"(<define t="true"/><and name="t" value="0"/>)", L"t", L"0"},
    {R"(<or name="b" value1="0" value2="1"/>)", L"b", L"1"},
    {R"(<xor name="b" value1="1" value2="1"/>)", L"b", L"0"},
    {R"(<define b="0.5"/><not name="b"/>)", L"b", L"0"},
    {R"(<str-less-than name="b" value1="abc" value2="abd"/>)", L"b", L"1"},
    {R"(<str-less-than name="b" value1="ab" value2="abc"/>)", L"b", L"1"},
    {R"(<str-less-than name="b" value1="B" value2="a"/>)", L"b", L"1"},
    {R"(<str-equal-to name="b" value1="x" value2="y"/>)", L"b", L"0"},
    {R"(<append name="s" value="x"/>)", L"s", L"sx"},
    {R"(<define s="ab"/><append name="s" value1="s" value2="cd"/>)", L"s", L"abcd"},
    {R"(<substring name="s" value="abcdef" offset="2" length="3"/>)", L"s", L"cde"},
    {R"(<substring name="s" value="abcdef" offset="4"/>)", L"s", L"ef"},
    {R"(<substring name="s" value="abc" offset="9" length="2"/>)", L"s", L""},
    {R"(<substring name="s" value="abc" offset="-3" length="9"/>)", L"s", L"abc"},
    {R"(<strlen name="n" value="hello"/>)", L"n", L"5"},
    {R"(<format name="s" template="%03d pts" int="7"/>)", L"s", L"007 pts"},
    {R"(<format name="s" template="%.2f%%" float="2.5"/>)", L"s", L"2.50%"},
    {R"(<format name="s" template="[%s]" string="hi"/>)", L"s", L"[hi]"},
    {R"(<format name="s" template="%s %s" string="hi"/>)", L"s", L"%s %s"},
    {R"(<format name="s" template="%d%n" int="1"/>)", L"s", L"%d%n"},
    {R"(<format name="s" template="%s" int="1"/>)", L"s", L"%s"},
    {R"(<format name="s" template="%*d" int="1"/>)", L"s", L"%*d"},
    {R"(<format name="s" template="%ld" int="1"/>)", L"s", L"%ld"},
    {R"(<format name="s" template="x"/>)", L"s", L""},
    {R"(<lookup name="s" var="missing"/>)", L"missing", L""},
    {R"(<define p="score" score="12"/><lookup name="s" var="p"/>)", L"s", L"12"},
    {R"(<lookup name="s" int-ptr="99999"/>)", L"s", nullptr},
    {R"(<lookup name="s" sysvalue="debug"/>)", L"s", L""},
    {R"(<define a="1" b="a"/>)", L"b", L"1"},
    {R"(<define red="5"/><add name="n" value="red"/>)", L"n", L"5.000000"},
};

// Each row runs in a fixture of its own, with a new widget and manager, so no row sees variables
// another one defined.
class VariableTest : public ScriptTest, public ::testing::WithParamInterface<VariableCase> {};

TEST_P(VariableTest, Value)
{
    LoadScripts(std::string("<animations><animation name=\"main\">") + GetParam().commands +
                "</animation></animations>");
    TracingWidget* widget = Start(L"main");
    const std::wstring* value = widget->FindVariable(GetParam().variable);
    if (!GetParam().value) {
        EXPECT_EQ(value, nullptr);
        return;
    }
    // This has to be an ASSERT, because the next line dereferences the pointer.
    ASSERT_NE(value, nullptr) << GetParam().commands;
    EXPECT_EQ(*value, GetParam().value) << GetParam().commands;
}

INSTANTIATE_TEST_SUITE_P(Commands, VariableTest, ::testing::ValuesIn(kVariableCases));

// The range includes min and excludes max: 0 to 3 yields 0, 1 or 2 over 200 draws. With the bounds
// reversed, 5 to 2, it still starts at min and stops short of max, so 3, 4 and 5 are allowed.
TEST_F(ScriptTest, RandIntStaysInItsRange)
{
    LoadScripts(R"(<animations><animation name="main"><loop count="200"><randint name="n" min="0" max="3"/>
        <trace text="n"/></loop><randint name="low" min="5" max="2"/></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    for (const std::wstring& value : mTrace)
        EXPECT_TRUE(value == L"0" || value == L"1" || value == L"2") << value;
    int low = std::stoi(*widget->FindVariable(L"low"));
    EXPECT_LE(low, 5);
    EXPECT_GT(low, 2);
}

TEST_F(ScriptTest, LiveIntegerReadsItsCurrentValueUntilRevoked)
{
    LoadScripts(
        R"(<animations><animation name="main"><lookup name="v" int-ptr="ref"/><persist/></animation></animations>)");
    // This widget is never attached to the manager, so the test decides when the script runs:
    // PlayByName selects the definition and RunScript runs it. That lets one widget run the script
    // once with the handle alive and once without.
    auto widget = std::make_unique<TracingWidget>(L"main", &mTrace);
    {
        int value = 41;
        LiveIntHandle handle(&value);
        // Changed after the handle was made, so reading 42 instead of 41 shows that the lookup
        // fetches the integer when it runs.
        value = 42;
        widget->SetVariable(L"ref", handle.GetText());
        widget->PlayByName(L"main");
        widget->RunScript(false);
        EXPECT_EQ(*widget->FindVariable(L"v"), L"42");
    }
    // The handle is gone, but "ref" still holds its text. A fresh value replaces the 42 of the
    // first run, so the test can tell that the failed lookup leaves v alone instead of writing an
    // old or empty value.
    widget->SetVariable(L"v", L"kept");
    widget->PlayByName(L"main");
    widget->RunScript(false);
    EXPECT_EQ(*widget->FindVariable(L"v"), L"kept");
}

// Thirty doublings of one character would give 2^30, or 1073741824, characters. The exact size
// shows that the text is filled up to the limit and cut there, not refused.
TEST_F(ScriptTest, DoublingAppendIsCut)
{
    LoadScripts(
        R"(<animations><animation name="main"><define s="x"/><loop count="30"><append name="s" value1="s" value2="s"/>
        </loop></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    EXPECT_EQ(widget->FindVariable(L"s")->size(), kMaxScriptVariableLength);
}

TEST_F(ScriptTest, LookupOfConstantsAndTexts)
{
    // These maps are global and outlive the test, so the three entries are erased again at the
    // end.
    gIntConstantMap().Set(L"script_test_int", 17);
    gRealConstantMap().Set(L"script_test_real", 0.25f);
    gLocalizedTextMap().Set(L"script_test_text", L"Hello");
    LoadScripts(R"(<animations><animation name="main"><lookup name="i" int="script_test_int"/>
        <lookup name="r" float="script_test_real"/><lookup name="t" string="script_test_text"/></animation></animations>)");
    TracingWidget* widget = Start(L"main");
    EXPECT_EQ(*widget->FindVariable(L"i"), L"17");
    EXPECT_EQ(*widget->FindVariable(L"r"), L"0.250000");
    EXPECT_EQ(*widget->FindVariable(L"t"), L"Hello");
    gIntConstantMap().Erase(L"script_test_int");
    gRealConstantMap().Erase(L"script_test_real");
    gLocalizedTextMap().Erase(L"script_test_text");
}

// Fractions are dropped toward zero, values beyond the int range stop at its nearest end, and NaN
// becomes 0. A plain cast would be undefined for the last four inputs. The lowest int is written
// as a subtraction because 2147483648 does not fit an int literal.
TEST(SaturateToInt, Bounds)
{
    const struct {
        double value;
        int expected;
    } cases[] = {{2.9, 2},
                 {-2.9, -2},
                 {1e300, 2147483647},
                 {-1e300, -2147483647 - 1},
                 {std::numeric_limits<double>::infinity(), 2147483647},
                 {std::nan(""), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SaturateToInt(c.value), c.expected) << c.value;
}

}  // namespace
