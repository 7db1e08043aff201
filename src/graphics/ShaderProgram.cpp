/*
 * Compiles shader text into a pixel and a vertex stage, remembers their constants and binds them
 * on the renderer's device. ShaderProgram::Apply creates what is missing, applies the stages it
 * has, switches off the others and records itself in gCurrentShaderProgram, so that applying it
 * again returns early. Release drops the device objects but leaves source and constants, from
 * which the next Create rebuilds the stages. Create, Apply and Release take the renderer's device
 * lock, which has to be recursive because they call one another while holding it.
 */
#include "graphics/ShaderProgram.h"

#include "graphics/D3DInterface.h"
#include "platform/MessageBox.h"
#include "platform/shader/ShaderCompiler.h"
#include "resources/PakInterface.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// The program applied last, not owned; null when none is. Release and the destructor clear it, so
// it does not outlive its program.
ShaderProgram* gCurrentShaderProgram = nullptr;

namespace {

// Lets a constant table write registers without knowing the device: the stage picks the pixel or
// the vertex register set, and a negative device result is reported as false.
class DeviceConstants : public shader::ConstantSink {
public:
    explicit DeviceConstants(gpu::Device* device) : mDevice(device) {}
    bool SetShaderConstantF(gpu::ShaderCode::Stage stage, int start, const float* data, int count) override {
        if (!mDevice)
            return false;
        gpu::Result r = stage == gpu::ShaderCode::Stage::Pixel ? mDevice->SetPixelShaderConstantF(start, data, count)
                                                               : mDevice->SetVertexShaderConstantF(start, data, count);
        return r >= 0;
    }

private:
    // Borrowed without AddRef, since a sink lives only for the length of one call.
    gpu::Device* mDevice;
};

} // namespace

void InstallShaderRendererHooks() {
    RendererHooks& hooks = GetRendererHooks();
    hooks.applyShader = [](ShaderProgram* p) { p->Apply(); };
    hooks.releaseShader = [](ShaderProgram* p) { p->Release(); };
    // The renderer is destroyed: its programs stay with their owners, detached.
    hooks.deleteShader = [](ShaderProgram* p) { p->Detach(); };
    hooks.disableShaders = [] { DisableShaders(); };
}

// A program that makes these lets the renderer release and restore them with its device.
namespace {
// The comma expression runs the installer during static initialisation and then yields true.
const bool gRendererHooksInstalled = (InstallShaderRendererHooks(), true);
}

const std::string& LoadShaderSource(const std::string& fileName) {
    std::string& text = gShaderSourceCache()[fileName];
    // An empty entry counts as not loaded, so a file that could not be opened is tried again on
    // the next call.
    if (text.empty()) {
        PakStream* f = PakFOpen(("properties/" + fileName).c_str(), "r");
        if (f) {
            char line[512];
            while (!PakFEof(f)) {
                if (!PakFGetS(line, sizeof line, f))
                    break;
                text += line;
            }
            PakFClose(f);
        }
    }
    return text;
}

// The caller owns the result. Null means shaders are unusable, there is no renderer or the source
// is empty; source that fails to compile still gives a program.
ShaderProgram* LoadShader(const std::string& name, D3DInterface* renderer) {
    if (!gShadersUsable || !renderer)
        return nullptr;
    const std::string& text = LoadShaderSource(name + ".hlsl");
    if (text.empty())
        return nullptr;
    return new ShaderProgram(renderer, text);
}

void DisablePixelShader(D3DInterface* renderer) {
    if (!renderer)
        return;
    std::lock_guard<std::recursive_mutex> lock(renderer->mDeviceLock);
    if (renderer->mDevice)
        CheckD3DError(renderer->mDevice->SetPixelShader(nullptr), "Disable Pixel Shader");
}

void DisableVertexShader(D3DInterface* renderer) {
    if (!renderer)
        return;
    std::lock_guard<std::recursive_mutex> lock(renderer->mDeviceLock);
    if (renderer->mDevice)
        CheckD3DError(renderer->mDevice->SetVertexShader(nullptr), "Disable Vertex Shader");
}

void DisableShaders() {
    if (!gCurrentShaderProgram)
        return;
    D3DInterface* renderer = gCurrentShaderProgram->mRenderer;
    if (renderer) {
        std::lock_guard<std::recursive_mutex> lock(renderer->mDeviceLock);
        DisablePixelShader(renderer);
        DisableVertexShader(renderer);
    }
    gCurrentShaderProgram = nullptr;
}

// Needed after a projection change, because Apply returns early for the current program and would
// not send the new matrix.
void UpdateShaderProjection() {
    if (gCurrentShaderProgram && gCurrentShaderProgram->mVertexShader)
        gCurrentShaderProgram->mVertexShader->SetProjMatrix();
}

// ---- stages ----

ShaderStage::ShaderStage(D3DInterface* renderer, const std::string& source, gpu::ShaderCode::Stage stage)
    : mSource(source), mRenderer(renderer), mStage(stage) {}

// Drops only the device reference. The shader object is released in the derived destructors, as a
// virtual call from here would no longer reach their overrides.
ShaderStage::~ShaderStage() {
    if (mDevice)
        mDevice->Release();
}

bool ShaderStage::Create() {
    if (mCreated || !mRenderer)
        return mCreated;
    std::lock_guard<std::recursive_mutex> lock(mRenderer->mDeviceLock);
    gpu::Device* device = mRenderer->mDevice;
    if (!device)
        return false;
    bool pixel = mStage == gpu::ShaderCode::Stage::Pixel;
    shader::CompileOutput out = shader::CompileShader(mSource, pixel ? "PS" : "VS", pixel ? "ps_2_0" : "vs_2_0");
    mConstantTable = out.constants;
    // Any compiler message counts as failure, even when code was produced.
    if (!out.messages.empty() || !out.code) {
        // Apply retries a failed Create, so without this flag the box would come up again and
        // again.
        if (!mFailureShown) {
            mFailureShown = true;
            ShowMessageBox("", out.messages.empty() ? "Shader compilation failed" : out.messages,
                           MessageBoxIcon::Error);
        }
        return false;
    }
    if (!CreateDeviceShader(out.code))
        return false;
    // The reference is taken only once the shader exists, so the failure paths above have none to
    // give back.
    mDevice = device;
    mDevice->AddRef();
    // Remembered constants move to the new table by name; names it lacks are dropped.
    std::map<shader::ConstantTable::Handle, Remembered> moved;
    for (auto& [handle, entry] : mConstants) {
        shader::ConstantTable::Handle h = mConstantTable->GetConstantByName(0, entry.name);
        if (h != 0)
            moved[h] = std::move(entry);
    }
    mConstants = std::move(moved);
    mCreated = true;
    return true;
}

void ShaderStage::Release() {
    if (!mCreated)
        return;
    // Starts without a mutex, because there may be no renderer to lock.
    std::unique_lock<std::recursive_mutex> lock;
    if (mRenderer)
        lock = std::unique_lock<std::recursive_mutex>(mRenderer->mDeviceLock);
    mCreated = false;
    // Without a table SetConstant ignores new values until the next Create; the remembered ones
    // stay in mConstants.
    mConstantTable.reset();
    if (mDevice) {
        mDevice->Release();
        mDevice = nullptr;
    }
    ReleaseDeviceShader();
}

void ShaderStage::Apply() {
    if (!mRenderer)
        return;
    std::lock_guard<std::recursive_mutex> lock(mRenderer->mDeviceLock);
    bool created = Create();
    // After a failed Create this binds null, so the shader of an earlier program does not stay
    // active.
    SetDeviceShader(created);
    ApplyConstants();
}

void ShaderStage::ApplyConstants() {
    if (!mConstantTable || !mCreated || !mDevice)
        return;
    DeviceConstants sink(mDevice);
    // Defaults go first so that the remembered values overwrite them; the other order would lose
    // what SetConstant stored.
    if (!mConstantTable->SetDefaults(sink))
        CheckD3DError(gpu::kErrInvalidCall, "SetDefaults");
    for (const auto& [handle, entry] : mConstants)
        if (!mConstantTable->SetValue(sink, handle, entry.data.data(), entry.data.size()))
            CheckD3DError(gpu::kErrInvalidCall, "SetValue");
}

void ShaderStage::SetConstant(const std::string& name, const void* data, int byteCount) {
    if (!mConstantTable || !data || byteCount <= 0)
        return;
    shader::ConstantTable::Handle handle = mConstantTable->GetConstantByName(0, name);
    if (handle == 0)
        return;
    DeviceConstants sink(mDevice ? mDevice : (mRenderer ? mRenderer->mDevice : nullptr));
    // The value goes to the device at once and is remembered only if the table accepts it, so
    // ApplyConstants does not replay a rejected one.
    if (!mConstantTable->SetValue(sink, handle, data, static_cast<std::size_t>(byteCount)))
        return;
    // If the first use gave 16 bytes and this one gives 4, the first 4 change and the other 12
    // keep their old values.
    auto it = mConstants.find(handle);
    if (it == mConstants.end())
        it = mConstants.emplace(handle, Remembered{std::vector<std::uint8_t>(static_cast<std::size_t>(byteCount)), name})
                 .first;
    // The block keeps the size of the first use; a shorter value copies only what it gives.
    std::memcpy(it->second.data.data(), data, std::min(it->second.data.size(), static_cast<std::size_t>(byteCount)));
}

PixelShader::PixelShader(D3DInterface* renderer, const std::string& source)
    : ShaderStage(renderer, source, gpu::ShaderCode::Stage::Pixel) {
    // Called here and not in the base constructor, where the virtual CreateDeviceShader would not
    // yet reach this class.
    Create();
}

PixelShader::~PixelShader() { ReleaseDeviceShader(); }

bool PixelShader::CreateDeviceShader(std::shared_ptr<const gpu::ShaderCode> code) {
    gpu::PixelShader* created = nullptr;
    // A true result from CheckD3DError means the call failed. The device is not tested here, as
    // Create has already done so under the lock.
    if (CheckD3DError(mRenderer->mDevice->CreatePixelShader(std::move(code), &created), "CreatePixelShader"))
        return false;
    mShader = created;
    return true;
}

void PixelShader::ReleaseDeviceShader() {
    if (mShader) {
        mShader->Release();
        mShader = nullptr;
    }
}

bool PixelShader::SetDeviceShader(bool enabled) {
    if (!mRenderer->mDevice)
        return false;
    return !CheckD3DError(mRenderer->mDevice->SetPixelShader(enabled ? mShader : nullptr), "SetPixelShader");
}

VertexShader::VertexShader(D3DInterface* renderer, const std::string& source)
    : ShaderStage(renderer, source, gpu::ShaderCode::Stage::Vertex) {
    Create();
}

VertexShader::~VertexShader() { ReleaseDeviceShader(); }

bool VertexShader::CreateDeviceShader(std::shared_ptr<const gpu::ShaderCode> code) {
    gpu::VertexShader* created = nullptr;
    if (CheckD3DError(mRenderer->mDevice->CreateVertexShader(std::move(code), &created), "CreateVertexShader"))
        return false;
    mShader = created;
    return true;
}

void VertexShader::ReleaseDeviceShader() {
    if (mShader) {
        mShader->Release();
        mShader = nullptr;
    }
}

bool VertexShader::SetDeviceShader(bool enabled) {
    if (!mRenderer->mDevice)
        return false;
    return !CheckD3DError(mRenderer->mDevice->SetVertexShader(enabled ? mShader : nullptr), "SetVertexShader");
}

// Differs from the base version by setting the projection before ApplyConstants. SetConstant
// remembers the matrix, so it is sent again after the defaults and not replaced by them.
void VertexShader::Apply() {
    if (!mRenderer)
        return;
    std::lock_guard<std::recursive_mutex> lock(mRenderer->mDeviceLock);
    bool created = Create();
    SetDeviceShader(created);
    SetProjMatrix();
    ApplyConstants();
}

// A shader that declares no ProjMatrix is unaffected, since SetConstant ignores unknown names.
void VertexShader::SetProjMatrix() {
    SetConstant("ProjMatrix", gProjectionMatrix.mData, sizeof gProjectionMatrix.mData);
}

// ---- programs ----

ShaderProgram::ShaderProgram(D3DInterface* renderer, const std::string& source) : mRenderer(renderer) {
    std::unique_lock<std::recursive_mutex> lock;
    if (mRenderer) {
        lock = std::unique_lock<std::recursive_mutex>(mRenderer->mDeviceLock);
        mRenderer->AddShader(this);
    }
    // A plain text search decides which stages exist: "float4 PS(" matches, but "float4 MyPS("
    // does not, because a blank must stand before the name.
    if (source.find(" PS(") != std::string::npos)
        mPixelShader = new PixelShader(renderer, source);
    if (source.find(" VS(") != std::string::npos)
        mVertexShader = new VertexShader(renderer, source);
    Create();
}

ShaderProgram::~ShaderProgram() {
    // Has to run before the stages are deleted, because it releases them through their pointers.
    Release();
    // Still needed after Release, which returns early for a program that was applied while there
    // was no device and so became current without being created.
    if (gCurrentShaderProgram == this)
        gCurrentShaderProgram = nullptr;
    delete mPixelShader;
    delete mVertexShader;
    if (mRenderer)
        mRenderer->RemoveShader(this);
}

void ShaderProgram::Create() {
    if (mCreated || !mRenderer)
        return;
    std::lock_guard<std::recursive_mutex> lock(mRenderer->mDeviceLock);
    // Leaves mCreated false, so a later Apply tries again once a device exists.
    if (!mRenderer->mDevice)
        return;
    mDevice = mRenderer->mDevice;
    mDevice->AddRef();
    if (mPixelShader)
        mPixelShader->Create();
    if (mVertexShader)
        mVertexShader->Create();
    // Set even if a stage failed to compile; that stage tries again in its own Apply.
    mCreated = true;
}

void ShaderProgram::Release() {
    if (!mCreated)
        return;
    std::unique_lock<std::recursive_mutex> lock;
    if (mRenderer)
        lock = std::unique_lock<std::recursive_mutex>(mRenderer->mDeviceLock);
    mCreated = false;
    for (ShaderStage* stage : {static_cast<ShaderStage*>(mPixelShader), static_cast<ShaderStage*>(mVertexShader)})
        if (stage) {
            stage->Release();
            stage->AllowFailureMessage();
        }
    // Otherwise the next Apply would take the program for bound and return before binding its
    // rebuilt stages.
    if (gCurrentShaderProgram == this)
        gCurrentShaderProgram = nullptr;
    if (mDevice) {
        mDevice->Release();
        mDevice = nullptr;
    }
}

// Release comes first because it takes the lock through mRenderer. Afterwards Apply does nothing,
// and the destructor no longer touches the renderer.
void ShaderProgram::Detach() {
    Release();
    if (mRenderer)
        mRenderer->RemoveShader(this);
    mRenderer = nullptr;
}

void ShaderProgram::Apply() {
    if (!mRenderer)
        return;
    std::lock_guard<std::recursive_mutex> lock(mRenderer->mDeviceLock);
    Create();
    if (gCurrentShaderProgram == this)
        return;
    // A stage this program lacks is switched off, or the previous program's shader would go on
    // running beside the new one.
    if (mPixelShader)
        mPixelShader->Apply();
    else
        DisablePixelShader(mRenderer);
    if (mVertexShader)
        mVertexShader->Apply();
    else
        DisableVertexShader(mRenderer);
    gCurrentShaderProgram = this;
}

// Offered to both stages; one that does not declare the name ignores it.
void ShaderProgram::SetFloat(const std::string& name, float value) {
    if (mPixelShader)
        mPixelShader->SetConstant(name, &value, sizeof value);
    if (mVertexShader)
        mVertexShader->SetConstant(name, &value, sizeof value);
}
