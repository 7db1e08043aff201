/*
 * Compiles one small pixel program and checks how its globals are spread over registers, found by
 * name and written to a device. The fixture compiles the source anew for each test; lookups by
 * name then give handles, which GetDesc and SetValue take, with 0 standing for not found.
 * SetDefaults and SetValue write into the fake device's constants, and the compiled code reads
 * them from there when it runs. A last test without the fixture asks for more registers than the
 * stage has.
 */
#include "platform/shader/ShaderCompiler.h"

#include "support/FakePixelContext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using testing_support::FakePixelContext;

// Tone claims c5 explicitly and the others fill in around it: Clock gets 0, Xform needs four
// registers in a row and gets 1 to 4, and Plain skips the taken 5 and gets 6. Back counts in the
// separate sampler registers. The program uses only Clock, yet all five must appear in the table.
const char* const kSource =
    "sampler Back : register(s1);\n"
    "float Clock = 0.5;\n"
    "float3 Tone : register(c5) = {0.25, 0.5, 0.75};\n"
    "uniform float4x4 Xform = {1,0,0,0, 0,2,0,0, 0,0,3,0, 0,0,0,4};\n"
    "float4 Plain;\n"
    "float4 PS(float4 c : COLOR0) : COLOR0 { return c * Clock; }\n";

class ShaderConstantTable : public testing::Test {
protected:
    void SetUp() override {
        out = shader::CompileShader(kSource, "PS", "ps_2_0");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use table
        // without a null check.
        ASSERT_TRUE(out.Succeeded()) << out.messages;
        table = out.constants.get();
    }
    shader::CompileOutput out;
    // Borrowed from out.constants, so it is valid only while out is neither reassigned nor
    // destroyed.
    const shader::ConstantTable* table = nullptr;
    FakePixelContext device;
};

TEST_F(ShaderConstantTable, NamesMapToRegistersInSourceOrderAroundExplicitOnes) {
    struct Expect {
        const char* name;
        shader::ConstantDesc::Kind kind;
        int reg, rows, columns;
    };
    const Expect expected[] = {{"Back", shader::ConstantDesc::Kind::Sampler, 1, 1, 1},
                               {"Clock", shader::ConstantDesc::Kind::Float, 0, 1, 1},
                               {"Tone", shader::ConstantDesc::Kind::Float, 5, 1, 3},
                               {"Xform", shader::ConstantDesc::Kind::Float, 1, 4, 4},
                               {"Plain", shader::ConstantDesc::Kind::Float, 6, 1, 4}};
    for (const Expect& e : expected) {
        shader::ConstantTable::Handle h = table->GetConstantByName(0, e.name);
        // Must stop the test here, since the description of handle 0 would be dereferenced next.
        ASSERT_NE(h, 0) << e.name;
        const shader::ConstantDesc* d = table->GetDesc(h);
        EXPECT_EQ(d->kind, e.kind) << e.name;
        EXPECT_EQ(d->registerIndex, e.reg) << e.name;
        EXPECT_EQ(d->rows, e.rows) << e.name;
        EXPECT_EQ(d->columns, e.columns) << e.name;
    }
    EXPECT_EQ(table->GetConstantByName(0, "clock"), 0);  // names are case-sensitive
    EXPECT_EQ(table->GetConstantByName(1, "Clock"), 0);  // there are no nested constants
    // Highest register in use plus one, 6 + 1, with the sampler left out.
    EXPECT_EQ(table->GetFloatRegisterCount(), 7);
}

TEST_F(ShaderConstantTable, SetDefaultsWritesInitialValuesAndZeroes) {
    // Filling with 9 tells a register that was set to zero from one that was never written.
    for (auto& c : device.constants)
        c = {9, 9, 9, 9};
    ASSERT_TRUE(table->SetDefaults(device));
    EXPECT_EQ(device.constants[0].x, 0.5f);
    // Clock is a single float, but its whole register is written and the unused components become
    // zero.
    EXPECT_EQ(device.constants[0].y, 0.0f);
    // Xform starts at register 1, so register 2 is its second row (0, 2, 0, 0) and register 4 its
    // last.
    EXPECT_EQ(device.constants[2].y, 2.0f);
    EXPECT_EQ(device.constants[4].w, 4.0f);
    EXPECT_EQ(device.constants[5].z, 0.75f);
    EXPECT_EQ(device.constants[5].w, 0.0f);
    EXPECT_EQ(device.constants[6].x, 0.0f);   // no initial value: zero, not what was there
    EXPECT_EQ(device.constants[7].x, 9.0f);   // no constant there: untouched
}

TEST_F(ShaderConstantTable, SetValueWritesThenTheProgramReadsIt) {
    ASSERT_TRUE(table->SetDefaults(device));
    float clock = 2.0f;
    ASSERT_TRUE(table->SetValue(device, table->GetConstantByName(0, "Clock"), &clock, sizeof clock));
    gpu::Vec4 color{0.25f, 0.5f, 1, 1}, result;
    gpu::PixelSpan span;
    span.count = 1;
    span.color = &color;
    out.code->RunPixels(span, device, &result);
    // 0.25 * 2; with the default Clock of 0.5 this would be 0.125.
    EXPECT_EQ(result.x, 0.5f);
    EXPECT_EQ(result.z, 2.0f);
}

TEST_F(ShaderConstantTable, SetValueCopiesOnlyTheBytesGiven) {
    ASSERT_TRUE(table->SetDefaults(device));
    shader::ConstantTable::Handle xform = table->GetConstantByName(0, "Xform");
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(10 + i);
    // Six floats: row 0 and the start of row 1; the rest keeps the initial value.
    ASSERT_TRUE(table->SetValue(device, xform, m, 6 * sizeof(float)));
    // Values 10 to 13 fill register 1, and 14 and 15 go to x and y of register 2. Its z and all of
    // register 3 keep their defaults.
    EXPECT_EQ(device.constants[1].x, 10.0f);
    EXPECT_EQ(device.constants[1].w, 13.0f);
    EXPECT_EQ(device.constants[2].y, 15.0f);
    EXPECT_EQ(device.constants[2].z, 0.0f);
    EXPECT_EQ(device.constants[3].z, 3.0f);
    // More bytes than the constant holds write only the constant.
    float big[32] = {};
    big[16] = 77;
    ASSERT_TRUE(table->SetValue(device, table->GetConstantByName(0, "Tone"), big, sizeof big));
    EXPECT_EQ(device.constants[6].x, 0.0f);
}

TEST_F(ShaderConstantTable, SetValueRefusesWhatIsNoFloatConstant) {
    float v[4] = {1, 2, 3, 4};
    // A sampler has a valid handle but no float registers to write.
    EXPECT_FALSE(table->SetValue(device, table->GetConstantByName(0, "Back"), v, sizeof v));
    EXPECT_FALSE(table->SetValue(device, 0, v, sizeof v));
    // A handle beyond the table's entries has to be refused, not used as an index.
    EXPECT_FALSE(table->SetValue(device, 99, v, sizeof v));
    // Three bytes don't make up one float, so there is nothing whole to write.
    EXPECT_FALSE(table->SetValue(device, table->GetConstantByName(0, "Plain"), v, 3));
    EXPECT_FALSE(table->SetValue(device, table->GetConstantByName(0, "Plain"), nullptr, 16));
    EXPECT_FALSE(table->SetValue(device, table->GetConstantByName(0, "Plain"), v, 0));
}

TEST(ShaderConstantRegisters, RunOutAtThePixelStageLimit) {
    std::string src;
    // Each matrix takes four registers: M0 to M7 use up the 32 of ps_2_0, and M8 finds none. Only
    // M0 is read by the program, so unused constants take registers too.
    for (int i = 0; i < 9; ++i)
        src += "float4x4 M" + std::to_string(i) + ";\n";
    src += "float4 PS() : COLOR { return M0[0]; }\n";
    shader::CompileOutput out = shader::CompileShader(src, "PS", "ps_2_0");
    EXPECT_FALSE(out.Succeeded());
    EXPECT_NE(out.messages.find("(9,10): error: too many constants: no register left for 'M8'"), std::string::npos)
        << out.messages;
}

} // namespace
