/*
 * Compiles small shader programs from strings and checks either the pixels they compute or the
 * diagnostics they raise. Value rows go through RunOne, which wraps a body in a fixed entry point,
 * compiles it, writes the default constants into a fake pixel context and runs a single pixel.
 * Error rows hand a whole source to CompileShader and search its messages for a text. The defaults
 * must be in the context before RunPixels, because the program reads its constants from there. The
 * separate tests at the end cover warnings, both stages in one source, deep nesting, long spans
 * and inputs that are absent.
 */
#include "platform/shader/ShaderCompiler.h"

#include "support/FakePixelContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using testing_support::FakePixelContext;

// The value rows depend on these defaults, so changing a number here changes expected results
// below. M is filled row by row, which makes M[2] equal to (9, 10, 11, 12).
constexpr const char* kHeader =
    "sampler Tex : register(s0);\n"
    "float4 Tint = float4(0.5, 0.25, 1, 2);\n"
    "float Scale = 3;\n"
    "float4x4 M = {1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16};\n";

// Runs `body` as the body of PS on one pixel: color (0.1,0.2,0.3,0.4), uv (0.5, 0.75),
// texture s0 holds (0.2,0.4,0.6,0.8); constants take their defaults.
gpu::Vec4 RunOne(const std::string& body, std::string* messages = nullptr) {
    // The header takes four lines and the signature and brace two more, so a message about the
    // first line of `body` carries line number 7.
    std::string src = std::string(kHeader) +
                      "float4 PS(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR0\n{\n" + body + "\n}\n";
    shader::CompileOutput out = shader::CompileShader(src, "PS", "ps_2_0");
    // Copied before the success check, so the caller gets the text of a failed compile as well as
    // any warnings.
    if (messages)
        *messages = out.messages;
    if (!out.Succeeded()) {
        // ADD_FAILURE records the failure without leaving the function; the ASSERT macros can't be
        // used here because they need a void return type. The caller then compares against an
        // all-zero colour.
        ADD_FAILURE() << "compile failed: " << out.messages << "\n" << body;
        return {};
    }
    FakePixelContext ctx;
    // Index 0 matches register s0 of Tex in the header, and the list holds a single texel.
    ctx.textures[0] = {{0.2f, 0.4f, 0.6f, 0.8f}};
    // Without this step Tint, Scale and M would not hold the values that the header gives them.
    EXPECT_TRUE(out.constants->SetDefaults(ctx));
    gpu::Vec4 color{0.1f, 0.2f, 0.3f, 0.4f}, uv{0.5f, 0.75f, 0, 0};
    gpu::PixelSpan span;
    span.count = 1;
    span.color = &color;
    span.texcoord[0] = &uv;
    // A value that no row expects, so a pixel that is never written shows up as a mismatch.
    gpu::Vec4 result{-9, -9, -9, -9};
    out.code->RunPixels(span, ctx, &result);
    return result;
}

struct Case {
    const char* body;
    gpu::Vec4 expected;
};

class ShaderEvaluation : public testing::TestWithParam<Case> {};

TEST_P(ShaderEvaluation, ComputesTheExpectedColour) {
    std::string messages;
    gpu::Vec4 r = RunOne(GetParam().body, &messages);
    // Warnings count as failures too: a row whose body truncates a vector implicitly fails here
    // even if its colour is right. Explicit casts such as (float2)c.xyzw must therefore stay
    // silent.
    EXPECT_EQ(messages, "");
    const gpu::Vec4& e = GetParam().expected;
    // The tolerance absorbs float rounding, since values such as 0.1 have no exact binary form. A
    // NaN result fails as well, because no comparison with NaN holds.
    EXPECT_NEAR(r.x, e.x, 1e-5) << GetParam().body;
    EXPECT_NEAR(r.y, e.y, 1e-5) << GetParam().body;
    EXPECT_NEAR(r.z, e.z, 1e-5) << GetParam().body;
    EXPECT_NEAR(r.w, e.w, 1e-5) << GetParam().body;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ShaderEvaluation,
    testing::Values(
        Case{"return c;", {0.1f, 0.2f, 0.3f, 0.4f}},
        Case{"return c.wzyx;", {0.4f, 0.3f, 0.2f, 0.1f}},
        Case{"return c.rrga * 2;", {0.2f, 0.2f, 0.4f, 0.8f}},
        Case{"return float4(uv, uv.yx);", {0.5f, 0.75f, 0.75f, 0.5f}},
        Case{"return float4(c.xy, 1, 0) + Tint;", {0.6f, 0.45f, 2, 2}},
        Case{"return tex2D(Tex, uv) - c / 2;", {0.15f, 0.3f, 0.45f, 0.6f}},
        Case{"return Scale * -c + 1;", {0.7f, 0.4f, 0.1f, -0.2f}},
        Case{"return c < 0.25 ? 1 : c;", {1, 1, 0.3f, 0.4f}},
        Case{"return float4(c.x >= 0.1, c.y == 0.2, c.z != 0.3, (c.x > 0.5) || (c.y < 0.5));", {1, 1, 0, 1}},
        Case{"return float4(!(c.x > 0), (c.x > 0) && (c.y > 1), 0, 0);", {0, 0, 0, 0}},
        Case{"return lerp(c, Tint, 0.5);", {0.3f, 0.225f, 0.65f, 1.2f}},
        Case{"return saturate(Tint - 0.5);", {0, 0, 0.5f, 1}},
        Case{"return float4(min(c.x, c.y), max(c.x, c.y), abs(-c.z), step(0.35, c.w));", {0.1f, 0.2f, 0.3f, 1}},
        Case{"return float4(dot(c.xy, uv), dot(c, c), sqrt(0.25), pow(2, 3));", {0.2f, 0.3f, 0.5f, 8}},
        Case{"return float4(frac(2.75), frac(-0.25), sin(0), cos(0));", {0.75f, 0.75f, 0, 1}},
        Case{"return mul(float4(1, 0, 0, 1), M);", {14, 16, 18, 20}},
        Case{"return mul(M, float4(1, 0, 0, 1));", {5, 13, 21, 29}},
        Case{"return M[2] * c.x;", {0.9f, 1.0f, 1.1f, 1.2f}},
        Case{"return (float4)c.y + ((float2)c.xyzw).x;", {0.3f, 0.3f, 0.3f, 0.3f}},
        Case{"float4 r = c; r.rgb *= 10; r.a += 1; r.zx = uv; return r;", {0.75f, 2, 0.5f, 1.4f}},
        Case{"float3 a = {1, 2, 3}, b = a * 2; float k; return float4(b, k);", {2, 4, 6, 0}},
        Case{"float4 r = 0; if (c.x > 0) r.x = 1; else r.x = 2; if (c.x > 1) r.y = 3; else { r.y = 4; }"
             " return r;",
             {1, 4, 0, 0}},
        Case{"float4 r = 1; if (c.x < 1) { if (c.y > 1) r = 5; else r.w = 7; } return r;", {1, 1, 1, 7}},
        // The condition is fixed before the branch: the else side must not see the new value.
        Case{"float f = 1; if (f > 0) f = -1; else f = 9; return f;", {-1, -1, -1, -1}},
        Case{"c.x = 5; { float c = 2; } return c;", {5, 0.2f, 0.3f, 0.4f}},
        // Components that read each other in one instruction.
        Case{"float4 r = c; r.xy = r.yx; r.zw = r.wz; return r;", {0.2f, 0.1f, 0.4f, 0.3f}},
        Case{"float4 r = c; r = r.wzyx; r.xyz = r.yzx * 10; return r;", {3, 2, 4, 0.1f}},
        Case{"return 0.5;", {0.5f, 0.5f, 0.5f, 0.5f}}));

// The message is searched for as a substring, so a row may leave out the position or the word
// "error" and still match.
struct ErrorCase {
    const char* source;
    const char* message;  // the whole first error line
};

class ShaderErrors : public testing::TestWithParam<ErrorCase> {};

// Besides the message, a failed compile must leave the constants pointer null, so callers can't
// pick up a half-built table.
TEST_P(ShaderErrors, AreReportedWithPosition) {
    shader::CompileOutput out = shader::CompileShader(GetParam().source, "PS", "ps_2_0");
    EXPECT_FALSE(out.Succeeded());
    EXPECT_EQ(out.constants, nullptr);
    EXPECT_NE(out.messages.find(GetParam().message), std::string::npos) << out.messages;
}

// Positions are (line, column), both counted from 1. In the first row the text before x takes 29
// characters, hence (1,30). A missing semicolon is reported at the token found in its place, a bad
// conversion at the expression being converted, and an unterminated comment at its opening.
INSTANTIATE_TEST_SUITE_P(
    Subset, ShaderErrors,
    testing::Values(
        ErrorCase{"float4 PS() : COLOR { return x; }", "(1,30): error: undeclared identifier 'x'"},
        ErrorCase{"float4 VS() : POSITION { return 0; }", "(1,1): error: entry point 'PS' not found"},
        ErrorCase{"#define A 1\n", "(1,1): error: preprocessor directives are not supported"},
        ErrorCase{"float4 PS() : COLOR {\n  for (;;) {}\n  return 0; }", "(2,3): error: 'for' is not supported"},
        ErrorCase{"half4 PS() : COLOR { return 0; }", "(1,1): error: type 'half4' is not supported"},
        ErrorCase{"float4 PS() : COLOR { return exp(1); }", "(1,30): error: 'exp' is not a supported function"},
        ErrorCase{"float4 PS() : COLOR { return 0 }", "(1,32): error: syntax error: expected ';' near '}'"},
        ErrorCase{"float4 PS() : COLOR { float4 a = 0; return a.q; }", "error: invalid subscript 'q'"},
        ErrorCase{"float4 PS() : COLOR { float2 a = 0; return a.z; }", "error: invalid subscript 'z' for a float2"},
        ErrorCase{"float4 PS() : COLOR { float2 a = 0; float4 b = a; return b; }",
                  "(1,48): error: cannot implicitly convert from 'float2' to 'float4'"},
        ErrorCase{"float4 PS() : COLOR { float4 a = 0; float4 a = 1; return a; }", "error: redefinition of 'a'"},
        ErrorCase{"float K; float4 PS() : COLOR { K = 1; return K; }", "error: cannot assign to the constant 'K'"},
        ErrorCase{"float4 PS(float4 p : VPOS) : COLOR { return p; }", "input semantic 'VPOS' is not available"},
        ErrorCase{"float4 PS(float4 p) : COLOR { return p; }", "parameter 'p' is missing a semantic"},
        ErrorCase{"float4 PS() { return 0; }", "the result needs the semantic COLOR"},
        ErrorCase{"float4 PS() : COLOR { float4 r = 0; if (r.x > 0) return r; return 0; }",
                  "return is only supported as the last statement of the entry"},
        ErrorCase{"float4 PS() : COLOR { float4 r = 0; }", "not all paths return a value"},
        ErrorCase{"float4 F() : COLOR { return 1; } float4 PS() : COLOR { return F(); }",
                  "calls of functions ('F') are not supported"},
        ErrorCase{"sampler S; float4 PS() : COLOR { return S * 2; }", "a sampler can only be read with tex2D"},
        ErrorCase{"float4 A : register(c0); float B : register(c0); float4 PS() : COLOR { return A; }",
                  "register is already used by another constant"},
        ErrorCase{"float4 A : register(s0); float4 PS() : COLOR { return A; }", "register class does not fit"},
        ErrorCase{"float4 A = float4(1, 2); float4 PS() : COLOR { return A; }",
                  "initial value of 'A' needs 4 values, not 2"},
        ErrorCase{"float4 PS() : COLOR { float4 a = 0; a++; return a; }", "operator '++' is not supported"},
        ErrorCase{"float4 PS() : COLOR { /* open", "(1,23): error: unterminated comment"},
        ErrorCase{"float4 PS() : COLOR { return 1 @ 2; }", "unexpected character '@'"},
        ErrorCase{"float4 PS() : COLOR { return lerp(1, 2); }", "'lerp' takes 3 arguments"}));

TEST(ShaderCompiler, TruncationIsAWarningThatStillCompiles) {
    shader::CompileOutput out =
        shader::CompileShader("float4 PS(float4 c : COLOR) : COLOR {\n  float3 v = c;\n  return v.xyzz;\n}",
                              "PS", "ps_2_0");
    EXPECT_TRUE(out.Succeeded());
    // The whole text is compared, so exactly one warning is allowed, ending in a newline. It
    // points at the c being converted, column 14 of the second line; the swizzle v.xyzz raises
    // nothing.
    EXPECT_EQ(out.messages, "(2,14): warning: implicit truncation of vector type\n");
}

// One source serves both stages, so each compile has to pick out its own entry and accept the
// presence of the other.
TEST(ShaderCompiler, SourceWithBothStagesCompilesEachEntry) {
    const char* src =
        "float4x4 ProjMatrix;\n"
        "float4 VS(float4 p : POSITION) : POSITION { return mul(p, ProjMatrix); }\n"
        "float4 PS(float4 c : COLOR0) : COLOR0 { return c; }\n";
    shader::CompileOutput ps = shader::CompileShader(src, "PS", "ps_2_0");
    shader::CompileOutput vs = shader::CompileShader(src, "VS", "vs_2_0");
    // These stop the test on failure, because code and constants are dereferenced below.
    ASSERT_TRUE(ps.Succeeded()) << ps.messages;
    ASSERT_TRUE(vs.Succeeded()) << vs.messages;
    EXPECT_EQ(ps.code->GetStage(), gpu::ShaderCode::Stage::Pixel);
    EXPECT_EQ(vs.code->GetStage(), gpu::ShaderCode::Stage::Vertex);
    // The first argument 0 asks for a top-level constant, and a result of 0 would mean that the
    // name was not found.
    EXPECT_NE(vs.constants->GetConstantByName(0, "ProjMatrix"), 0);
    // The same source and entry compiled above as ps_2_0, so the profile alone accounts for this
    // failure.
    EXPECT_FALSE(shader::CompileShader(src, "PS", "ps_3_0").Succeeded());
    // tex2D compiles in the pixel programs above; here the stage makes it an error.
    shader::CompileOutput texInVertex = shader::CompileShader(
        "sampler S; float4 VS(float4 p : POSITION) : POSITION { return tex2D(S, p.xy); }", "VS", "vs_2_0");
    EXPECT_NE(texInVertex.messages.find("tex2D is not available in a vertex program"), std::string::npos);
}

TEST(ShaderCompiler, DeepNestingIsAnErrorNotACrash) {
    // The expression is well formed and merely 5000 parentheses deep, so the compiler has to stop
    // at a depth limit of its own with a message rather than exhaust the stack.
    std::string deep = "float4 PS() : COLOR { return " + std::string(5000, '(') + "1" + std::string(5000, ')') + "; }";
    shader::CompileOutput out = shader::CompileShader(deep, "PS", "ps_2_0");
    EXPECT_FALSE(out.Succeeded());
    EXPECT_NE(out.messages.find("nesting is too deep"), std::string::npos);
}

// A long span runs in several chunks; every pixel sees its own inputs and samples.
TEST(ShaderCompiler, RunsEveryPixelOfALongSpan) {
    // Sampler register 1 and TEXCOORD1 are used instead of 0, so a mix-up of register or texcoord
    // indices shows. The if affects only part of the span, which means pixels run together must
    // still branch individually.
    shader::CompileOutput out = shader::CompileShader(
        "sampler S : register(s1);\n"
        "float4 PS(float4 c : COLOR, float2 uv : TEXCOORD1) : COLOR {\n"
        "  float4 t = tex2D(S, uv);\n"
        "  if (uv.x >= 100) t.a = 1;\n"
        "  return t * c.x;\n}",
        "PS", "ps_2_0");
    ASSERT_TRUE(out.Succeeded()) << out.messages;
    FakePixelContext ctx;
    const int n = 150;
    std::vector<gpu::Vec4> colors(n), uvs(n), result(n);
    for (int i = 0; i < n; ++i) {
        // Entry i is meant for the pixel whose uv.x is i; its red value differs for each pixel, so
        // a sample delivered to the wrong one is noticed.
        ctx.textures[1].push_back({i / 1000.0f, 0, 0, 0.5f});
        colors[i] = {2, 0, 0, 0};
        uvs[i] = {static_cast<float>(i), 0, 0, 0};
    }
    // The span holds plain pointers into the vectors, which must keep n elements and not
    // reallocate until RunPixels returns.
    gpu::PixelSpan span;
    span.count = n;
    span.color = colors.data();
    span.texcoord[1] = uvs.data();
    out.code->RunPixels(span, ctx, result.data());
    for (int i = 0; i < n; ++i) {
        // Every colour is doubled by c.x = 2. Pixel 99 keeps alpha 0.5 and ends at 1, while pixel
        // 100 has alpha set to 1 by the branch and ends at 2.
        EXPECT_FLOAT_EQ(result[i].x, 2 * (i / 1000.0f)) << i;
        EXPECT_FLOAT_EQ(result[i].w, i >= 100 ? 2.0f : 1.0f) << i;
    }
}

TEST(ShaderCompiler, MissingTexcoordsReadZeroAndNaNBecomesZero) {
    // uv has no data behind it and reads as zero, which also makes 0 / uv.x a 0 / 0. That and
    // sqrt(-1) both give NaN.
    shader::CompileOutput out = shader::CompileShader(
        "float4 PS(float2 uv : TEXCOORD0) : COLOR { return float4(uv, sqrt(-1), 0 / uv.x); }", "PS", "ps_2_0");
    ASSERT_TRUE(out.Succeeded()) << out.messages;
    FakePixelContext ctx;
    gpu::PixelSpan span;
    // No colour or texcoord pointer is set; the program declares no constants either, so
    // SetDefaults isn't needed.
    span.count = 1;
    // Starts away from zero, so the checks below prove that zeros were really written.
    gpu::Vec4 r{-1, -1, -1, -1};
    out.code->RunPixels(span, ctx, &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    // NaN compares unequal to everything, so this fails unless the NaN was replaced before the
    // pixel was stored.
    EXPECT_EQ(r.z, 0);
    EXPECT_EQ(r.w, 0);
}

} // namespace
