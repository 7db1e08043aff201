#pragma once
// Shader programs: HLSL sources from "properties/NAME.hlsl", compiled at run time by our
// compiler (platform/shader) into a pixel and/or a vertex stage, with their named
// constants remembered so that they come back after the device is lost or reset.

#include "platform/gpu/Device.h"
#include "platform/shader/ConstantTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class D3DInterface;
class ShaderProgram;

// Defined with the other framework globals (shell/FrameworkGlobals.cpp).
std::map<std::string, std::string>& gShaderSourceCache();
extern ShaderProgram* gCurrentShaderProgram;

// The cached text of "properties/" + fileName; read (again) while it is empty.
const std::string& LoadShaderSource(const std::string& fileName);
// Null unless shaders are usable and the source is not empty; owned by the caller.
// `renderer` (the application's) keeps the program in its registry for device loss.
ShaderProgram* LoadShader(const std::string& name, D3DInterface* renderer);
void DisableShaders();
void UpdateShaderProjection();
// Gives the renderer its operations on programs (apply, release at device loss, detach
// when it is destroyed, disable); done at start-up.
void InstallShaderRendererHooks();

class ShaderStage {
public:
    ShaderStage(D3DInterface* renderer, const std::string& source, gpu::ShaderCode::Stage stage);
    virtual ~ShaderStage();
    ShaderStage(const ShaderStage&) = delete;
    ShaderStage& operator=(const ShaderStage&) = delete;

    virtual bool Create();
    virtual void Release();
    virtual void Apply();
    void SetConstant(const std::string& name, const void* data, int byteCount);
    // A failed compile shows its message once per device start: the next start shows it again.
    void AllowFailureMessage() { mFailureShown = false; }

    struct Remembered {
        std::vector<std::uint8_t> data;  // the byte count of the constant's first use
        std::string name;
    };

    std::shared_ptr<const shader::ConstantTable> mConstantTable;
    bool mCreated = false;
    std::string mSource;
    gpu::Device* mDevice = nullptr;
    std::map<shader::ConstantTable::Handle, Remembered> mConstants;

protected:
    virtual bool CreateDeviceShader(std::shared_ptr<const gpu::ShaderCode> code) = 0;
    virtual void ReleaseDeviceShader() = 0;
    virtual bool SetDeviceShader(bool enabled) = 0;
    void ApplyConstants();

    D3DInterface* mRenderer;
    gpu::ShaderCode::Stage mStage;
    bool mFailureShown = false;
};

class PixelShader : public ShaderStage {
public:
    PixelShader(D3DInterface* renderer, const std::string& source);
    ~PixelShader() override;
    gpu::PixelShader* mShader = nullptr;

protected:
    bool CreateDeviceShader(std::shared_ptr<const gpu::ShaderCode> code) override;
    void ReleaseDeviceShader() override;
    bool SetDeviceShader(bool enabled) override;
};

class VertexShader : public ShaderStage {
public:
    VertexShader(D3DInterface* renderer, const std::string& source);
    ~VertexShader() override;
    void Apply() override;
    void SetProjMatrix();
    gpu::VertexShader* mShader = nullptr;

protected:
    bool CreateDeviceShader(std::shared_ptr<const gpu::ShaderCode> code) override;
    void ReleaseDeviceShader() override;
    bool SetDeviceShader(bool enabled) override;
};

class ShaderProgram {
public:
    ShaderProgram(D3DInterface* renderer, const std::string& source);
    ~ShaderProgram();
    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    void Create();
    void Release();
    void Apply();
    void SetFloat(const std::string& name, float value);
    // The renderer is going away: release, and never touch it again.
    void Detach();

    D3DInterface* mRenderer;
    gpu::Device* mDevice = nullptr;
    PixelShader* mPixelShader = nullptr;
    VertexShader* mVertexShader = nullptr;
    bool mCreated = false;
};

void DisablePixelShader(D3DInterface* renderer);
void DisableVertexShader(D3DInterface* renderer);
