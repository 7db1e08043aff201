// Shader programs on the renderer: stages, applying, constants across device loss,
// failed compiles, and reading sources through the pack-file calls.
#include "support/gpu/RendererKit.h"
#include "graphics/ShaderProgram.h"
#include "platform/MessageBox.h"
#include "base/StringUtils.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include <unistd.h>

namespace {

// With a PS function and no VS this makes a pixel stage only. Tint has a default and Clock has
// none, so the two show different values when the defaults are loaded.
const char* const kPixelOnly =
    "float4 Tint = float4(1, 1, 1, 1);\n"
    "float Clock;\n"
    "float4 PS(float4 c : COLOR0) : COLOR0 { return c * Tint + Clock; }\n";

class ShaderPrograms : public testing::Test {
protected:
    void SetUp() override {
        // The hooks go in before the device starts, so the renderer can already reach the shader
        // code during Init.
        InstallShaderRendererHooks();
        ASSERT_EQ(kit.Init(), RESULT_OK);
        renderer = kit.renderer;
        mLog = kit.log;
        // Collects message texts and answers Ok, so a compile message neither opens a box nor
        // blocks the run.
        SetMessageBoxHook([this](const MessageBoxRequest& r) {
            boxes.push_back(r.mText);
            return MessageBoxResult::Ok;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it must be gone before the fixture is destroyed.
        SetMessageBoxHook(nullptr);
        DisableShaders();
    }
    std::vector<std::string> Calls(const std::string& name) { return mLog->Texts(name); }
    // The kit supplies the renderer; the raw pointer below is borrowed from it.
    testkit::RendererKit kit;
    D3DInterface* renderer = nullptr;
    std::shared_ptr<gpu::record::CallLog> mLog;
    std::vector<std::string> boxes;
};

TEST_F(ShaderPrograms, APixelOnlySourceMakesOneStageAndAppliesOnce) {
    ShaderProgram program(renderer, kPixelOnly);
    ASSERT_NE(program.mPixelShader, nullptr);
    EXPECT_EQ(program.mVertexShader, nullptr);
    EXPECT_TRUE(program.mPixelShader->mCreated);
    // Creating the program also makes device calls; clearing the log leaves only those that Apply
    // makes.
    mLog->Clear();
    program.Apply();
    EXPECT_EQ(Calls("SetPixelShader"), (std::vector<std::string>{"SetPixelShader(obj)"}));
    // The missing vertex stage is set to null, so a vertex shader from an earlier program cannot
    // stay in use.
    EXPECT_EQ(Calls("SetVertexShader"), (std::vector<std::string>{"SetVertexShader(null)"}));
    EXPECT_EQ(gCurrentShaderProgram, &program);
    mLog->Clear();
    // The program is already current, so applying it again must not touch the device.
    program.Apply();
    EXPECT_TRUE(mLog->calls.empty());
    DisableShaders();
    EXPECT_EQ(Calls("SetPixelShader"), (std::vector<std::string>{"SetPixelShader(null)"}));
    EXPECT_EQ(gCurrentShaderProgram, nullptr);
}

TEST_F(ShaderPrograms, ConstantsComeBackAfterADeviceReset) {
    ShaderProgram program(renderer, kPixelOnly);
    mLog->Clear();
    // A name that the shader does not declare is neither sent nor remembered.
    program.SetFloat("NoSuchConstant", 1.5f);
    EXPECT_TRUE(mLog->calls.empty());
    EXPECT_TRUE(program.mPixelShader->mConstants.empty());
    program.SetFloat("Clock", 0.75f);
    // The first two numbers are the start register and the register count. A lone float still
    // fills a whole register, so three zeros follow it.
    EXPECT_EQ(Calls("SetPixelShaderConstantF"),
              (std::vector<std::string>{"SetPixelShaderConstantF(1,1,0.75,0,0,0)"}));
    // Release gives up the device's shader but keeps the remembered constants. The next Apply
    // creates the stage again and sends them after the defaults; in the other order the default 0
    // would overwrite 0.75.
    program.Release();
    EXPECT_FALSE(program.mPixelShader->mCreated);
    mLog->Clear();
    program.Apply();
    // Defaults first (Tint in c0, Clock in c1), then the remembered Clock.
    EXPECT_EQ(Calls("SetPixelShaderConstantF"),
              (std::vector<std::string>{"SetPixelShaderConstantF(0,1,1,1,1,1)",
                                        "SetPixelShaderConstantF(1,1,0,0,0,0)",
                                        "SetPixelShaderConstantF(1,1,0.75,0,0,0)"}));
}

TEST_F(ShaderPrograms, AShorterValueCopiesOnlyItsBytes) {
    ShaderProgram program(renderer, kPixelOnly);
    float tint[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    program.mPixelShader->SetConstant("Tint", tint, sizeof tint);
    float half = 0.5f;
    // Only 4 of the 16 remembered bytes are replaced: the first component becomes 0.5 and the last
    // stays 0.4.
    program.mPixelShader->SetConstant("Tint", &half, sizeof half);
    ASSERT_EQ(program.mPixelShader->mConstants.size(), 1u);
    const ShaderStage::Remembered& r = program.mPixelShader->mConstants.begin()->second;
    ASSERT_EQ(r.data.size(), sizeof tint);
    float kept[4];
    std::memcpy(kept, r.data.data(), sizeof kept);
    EXPECT_EQ(kept[0], 0.5f);
    EXPECT_EQ(kept[3], 0.4f);
}

TEST_F(ShaderPrograms, AWarningShowsOnceAndMakesNoStage) {
    // Assigning a float4 to a float3 draws the truncation warning. It counts as a failed compile:
    // the stage object exists, but mCreated stays false.
    const char* warns = "float4 PS(float4 c : COLOR0) : COLOR0 { float3 v = c; return v.xyzz; }\n";
    ShaderProgram program(renderer, warns);
    ASSERT_NE(program.mPixelShader, nullptr);
    EXPECT_FALSE(program.mPixelShader->mCreated);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("warning: implicit truncation"), std::string::npos);
    mLog->Clear();
    program.Apply();
    program.Apply();
    EXPECT_EQ(boxes.size(), 1u);  // not on every draw
    // Two calls to Apply give a single null shader, so the failed program still becomes current
    // and the second call is skipped.
    EXPECT_EQ(Calls("SetPixelShader"), (std::vector<std::string>{"SetPixelShader(null)"}));
    program.Release();  // the next device start shows it again
    // With no program current, the next Apply cannot be skipped and has to try the stage again,
    // which brings up the second box.
    DisableShaders();
    program.Apply();
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(ShaderPrograms, BothStagesAndTheProjection) {
    const char* both =
        "float4x4 ProjMatrix;\n"
        "float4 VS(float4 p : POSITION) : POSITION { return mul(p, ProjMatrix); }\n"
        "float4 PS(float4 c : COLOR0) : COLOR0 { return c; }\n";
    ShaderProgram program(renderer, both);
    ASSERT_NE(program.mVertexShader, nullptr);
    mLog->Clear();
    program.Apply();
    EXPECT_EQ(Calls("SetVertexShader"), (std::vector<std::string>{"SetVertexShader(obj)"}));
    EXPECT_GE(mLog->Count("SetVertexShaderConstantF"), 1);
    mLog->Clear();
    // Sends the matrix again to the current program without another Apply. It takes four registers
    // from register 0, and for such a block the log shows the range but no values.
    UpdateShaderProjection();
    EXPECT_EQ(Calls("SetVertexShaderConstantF"), (std::vector<std::string>{"SetVertexShaderConstantF(0,4)"}));
}

TEST_F(ShaderPrograms, SourcesAreReadOnceFromTheDataFolder) {
    TempFolder dir;
    char cwd[4096];
    // Sources are looked up relative to the working directory, so the test moves there and must go
    // back for the tests that follow. After the move it uses only EXPECT checks, which let a
    // failing run reach the last line.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    CreateDirectories(dir.File("properties"));
    WriteFileBytes(dir.File("properties/tint.hlsl"), std::string(kPixelOnly));
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    // The cache outlives a single test; an entry left from before would hide the file written
    // here.
    gShaderSourceCache().clear();
    EXPECT_EQ(LoadShaderSource("tint.hlsl"), kPixelOnly);
    WriteFileBytes(dir.File("properties/tint.hlsl"), "changed");
    EXPECT_EQ(LoadShaderSource("tint.hlsl"), kPixelOnly);  // cached
    // A source that cannot be read comes back as an empty string, and LoadShader turns that into a
    // null program.
    EXPECT_EQ(LoadShaderSource("none.hlsl"), "");
    // LoadShader adds the .hlsl ending itself, and the caller owns the program it returns.
    std::unique_ptr<ShaderProgram> p(LoadShader("tint", renderer));
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(LoadShader("none", renderer), nullptr);
    bool usable = gShadersUsable;
    // The source is in the cache and loaded a moment ago, so the null result can come only from
    // this flag. The flag is global and is put back afterwards.
    gShadersUsable = false;
    EXPECT_EQ(LoadShader("tint", renderer), nullptr);
    gShadersUsable = usable;
    EXPECT_EQ(chdir(cwd), 0);
}

} // namespace

namespace {

TEST_F(ShaderPrograms, TheRendererReleasesProgramsAtDeviceLossAndTheyComeBack) {
    ShaderProgram program(renderer, kPixelOnly);
    program.SetFloat("Clock", 0.25f);
    program.Apply();
    // The renderer knows its programs and releases them here; the test never calls Release itself.
    // The current program is cleared too, or the later Apply would be skipped as already done.
    renderer->Cleanup();
    EXPECT_FALSE(program.mCreated);
    EXPECT_FALSE(program.mPixelShader->mCreated);
    EXPECT_EQ(gCurrentShaderProgram, nullptr);
    ASSERT_EQ(kit.Init(), RESULT_OK);
    mLog->Clear();
    program.Apply();
    EXPECT_TRUE(program.mPixelShader->mCreated);
    std::vector<std::string> sets = Calls("SetPixelShaderConstantF");
    ASSERT_FALSE(sets.empty());
    // The remembered value has to be the last write, since the defaults go to the same register
    // first.
    EXPECT_EQ(sets.back(), "SetPixelShaderConstantF(1,1,0.25,0,0,0)");
}

// Uses no fixture because the renderer must die first: the kit lives in the inner block while the
// program is held outside it.
TEST(ShaderProgramLifetime, AProgramOutlivesItsRenderer) {
    std::unique_ptr<ShaderProgram> program;
    {
        testkit::RendererKit kit;
        InstallShaderRendererHooks();
        ASSERT_EQ(kit.Init(), RESULT_OK);
        program = std::make_unique<ShaderProgram>(kit.renderer, kPixelOnly);
        program->Apply();
    }
    // The renderer clears this pointer as it goes, so the calls below and the program's own
    // destruction have no dangling renderer to use.
    EXPECT_EQ(program->mRenderer, nullptr);
    EXPECT_FALSE(program->mCreated);
    program->Apply();  // nothing to apply to: no crash
    program->SetFloat("Clock", 1);
    program.reset();
    EXPECT_EQ(gCurrentShaderProgram, nullptr);
}

} // namespace

#include "RendererFixture.h"

namespace {

class ShaderProjection : public RendererTest {
protected:
    // The base TearDown destroys the renderer, so the program goes before it, and shaders are
    // disabled first so that the program is not current when it is deleted.
    void TearDown() override
    {
        DisableShaders();
        mProgram.reset();
        RendererTest::TearDown();
    }
    std::unique_ptr<ShaderProgram> mProgram;
};

TEST_F(ShaderProjection, FollowsEveryRenderTargetSwitch)
{
    StartRenderer(2048, false, true);
    // StartRenderer puts in the image hooks only; without these the target switch would not reach
    // the shader code.
    InstallShaderRendererHooks();
    ASSERT_TRUE(gShadersUsable);
    mProgram = std::make_unique<ShaderProgram>(mRenderer.get(),
                                               "float4x4 ProjMatrix;\n"
                                               "float4 VS(float4 p : POSITION) : POSITION { return mul(p, ProjMatrix); }\n");
    // Makes the program current before the log is cleared, so the constants sent by Apply itself
    // cannot satisfy the check below.
    mProgram->Apply();
    std::unique_ptr<Image> canvas = MakeCanvas(40, 20);
    mLog->Clear();
    // The first draw into the canvas makes it the render target, which is the switch under test.
    canvas->FillRect(Rect(0, 0, 4, 4), Color(255, 0, 0), nullptr);

    std::vector<std::string> calls = mLog->Texts();
    auto target = std::find(calls.begin(), calls.end(), "SetRenderTarget(0,obj)");
    ASSERT_NE(target, calls.end());
    // The search starts at the target switch, so a projection sent before it does not count.
    EXPECT_NE(std::find(target, calls.end(), "SetVertexShaderConstantF(0,4)"), calls.end());
    ASSERT_EQ(mProgram->mVertexShader->mConstants.size(), 1u);
    const ShaderStage::Remembered& projection = mProgram->mVertexShader->mConstants.begin()->second;
    // The log does not show the matrix values, so the remembered bytes are compared with the
    // projection for the canvas size, 40 by 20.
    gpu::Matrix expected = RenderTargetProjection(40, 20, 40, 20);
    ASSERT_EQ(projection.data.size(), sizeof expected.m);
    EXPECT_EQ(std::memcmp(projection.data.data(), expected.m, sizeof expected.m), 0);
}

} // namespace
