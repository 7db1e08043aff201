// The renderer's device, display modes, buffers and registries.
#include "graphics/D3DInterface.h"

#include "base/Log.h"
#include "base/SettingsAccess.h"

#include <algorithm>
#include <cstring>

// Until Init has read the device's limits, textures are held to 64 x 64. Init falls back to the
// same values if the device reports no maximum width.
int gMaxTextureWidth = 64;
int gMaxTextureHeight = 64;
int gMinTextureWidth = 64;
int gMinTextureHeight = 64;
int gMaxTextureAspectRatio = 1;
bool gTexturePow2 = false;
bool gShadersUsable = false;
Matrix4x4 gProjectionMatrix = [] {
    Matrix4x4 m;
    m.SetIdentity();
    return m;
}();

// Every hook starts empty and is filled in from outside, which is why callers test each one before
// use. Being local to the function, the table can be reached during start-up.
RendererHooks& GetRendererHooks()
{
    static RendererHooks hooks;
    return hooks;
}

std::string GetD3DResultName(D3DInitResult result)
{
    switch (result) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DIRECTX_CREATE_FAIL: return "RESULT_DIRECTX_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    }
    return "RESULT_UNKNOWN";
}

// Returns true on failure, so callers can use it as a test or merely to record the error. Each
// failure is written under the same settings key, so the latest one replaces those before it.
bool CheckD3DError(gpu::Result result, std::string_view context)
{
    if (!gpu::Failed(result))
        return false;
    if (SettingsAccess* settings = GetSettingsAccess())
        settings->WriteString("Test3D\\RuntimeError",
                              std::string(context) + ": " + GetDirectXErrorText(static_cast<uint32_t>(result)));
    return true;
}

// Swaps rows and columns: element (0, 3) goes to index 12, where the device's row-vector form
// keeps the x offset.
gpu::Matrix ToDeviceMatrix(const Matrix4x4& m)
{
    gpu::Matrix d;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            d.m[4 * c + r] = m.At(r, c);
    return d;
}

namespace {

// Row-vector matrices, in the device's convention.
gpu::Matrix Translation(float x, float y, float z)
{
    gpu::Matrix m = gpu::Matrix::Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// Maps the box seen from the origin to clip space, with w equal to z. Depth runs from 0 at zn to 1
// at zf: at z = zn the terms from elements 10 and 14 cancel. The caller must keep l and r, b and
// t, and zn and zf apart, as their differences are divisors.
gpu::Matrix PerspectiveOffCenterLH(float l, float r, float b, float t, float zn, float zf)
{
    gpu::Matrix m{};
    m.m[0] = 2 * zn / (r - l);
    m.m[5] = 2 * zn / (t - b);
    m.m[8] = (l + r) / (l - r);
    m.m[9] = (t + b) / (b - t);
    m.m[10] = zf / (zf - zn);
    m.m[11] = 1;
    m.m[14] = zn * zf / (zn - zf);
    return m;
}

// With row vectors, the product applies a first and then b.
gpu::Matrix Multiply(const gpu::Matrix& a, const gpu::Matrix& b)
{
    gpu::Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[4 * i + j] += a.m[4 * i + k] * b.m[4 * k + j];
    return r;
}

// Clears the pointer as well, so a second release of the same member does nothing.
template <typename T>
void ReleaseRef(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

// Makes one unit at z = 0 equal one pixel, even when the surface is larger than the image, and
// keeps perspective for other depths. The plane is moved to distance 2 * w, so x lands at (x - w /
// 2) / (2 * w) on the near plane. With w 800 and a surface 1024 wide, x = 0 gives -0.25, the left
// edge, and x = 1024 gives 624 / 1600 = 0.39, the right edge. An empty size gives the identity.
gpu::Matrix RenderTargetProjection(int w, int h, int sw, int sh)
{
    if (w <= 0 || h <= 0)
        return gpu::Matrix::Identity();
    float fw = float(w), fh = float(h);
    gpu::Matrix p = PerspectiveOffCenterLH(-0.25f, 0.25f * (2 * sw - fw) / fw, 0.25f * (2 * sh - fh) / fw,
                                           -0.25f * fh / fw, 1.0f, 100.0f * fw);
    return Multiply(Translation(-fw / 2, -fh / 2, 2 * fw), p);
}

D3DInterface::D3DInterface(RendererApp* app) : mApp(app)
{
    // No draw mode is recorded yet, so the first SetDrawState cannot be skipped; the transform
    // flag makes a first state without a matrix set the identity view.
    mDrawState.mDrawMode = -1;
    mDrawState.mHasTransform = true;
}

D3DInterface::~D3DInterface()
{
    std::vector<ShaderProgram*> shaders;
    {
        std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
        // Works on a copy, as deleting a shader may call RemoveShader and change the set during
        // the loop. The hooks run after the lock is released.
        shaders.assign(mShaders.begin(), mShaders.end());
    }
    RendererHooks& hooks = GetRendererHooks();
    for (ShaderProgram* s : shaders)
        if (hooks.deleteShader)
            hooks.deleteShader(s);
    mShaders.clear();
    ReleaseDevice();
}

D3DInitResult D3DInterface::FailInit(D3DInitResult result)
{
    // Nothing made by a failed start stays behind.
    ReleaseDevice();
    return result;
}

// Forgets what was last set on the device, so that the next SetDrawState sends its states again.
void D3DInterface::InvalidateDrawState()
{
    mDrawState = DrawState();
    mDrawState.mDrawMode = -1;
    mDrawState.mHasTransform = true;
}

// Sets the states that the draws take for granted. Stage 1 multiplies its texture with the result
// of stage 0. Depth testing is off, so later draws cover earlier ones, and lighting is off, so
// vertex colours are used as given. A new device needs this once, before the first draw.
void D3DInterface::SetFixedDeviceState()
{
    using gpu::SamplerState;
    using gpu::TextureStageState;
    gpu::Device* d = mDevice;
    for (int s = 0; s < 2; ++s) {
        d->SetSamplerState(s, SamplerState::MinFilter, gpu::TEXF_LINEAR);
        d->SetSamplerState(s, SamplerState::MagFilter, gpu::TEXF_LINEAR);
        d->SetSamplerState(s, SamplerState::MipFilter, gpu::TEXF_LINEAR);
    }
    d->SetTextureStageState(0, TextureStageState::AlphaOp, gpu::TOP_MODULATE);
    d->SetSamplerState(0, SamplerState::AddressU, gpu::TADDRESS_CLAMP);
    d->SetSamplerState(0, SamplerState::AddressV, gpu::TADDRESS_CLAMP);
    d->SetTexture(0, nullptr);
    d->SetTextureStageState(1, TextureStageState::ColorArg2, gpu::TA_CURRENT);
    d->SetTextureStageState(1, TextureStageState::AlphaArg2, gpu::TA_CURRENT);
    d->SetTextureStageState(1, TextureStageState::ColorArg1, gpu::TA_TEXTURE);
    d->SetTextureStageState(1, TextureStageState::AlphaArg1, gpu::TA_TEXTURE);
    d->SetTextureStageState(1, TextureStageState::ColorOp, gpu::TOP_MODULATE);
    d->SetTextureStageState(1, TextureStageState::AlphaOp, gpu::TOP_MODULATE);
    d->SetSamplerState(1, SamplerState::AddressU, gpu::TADDRESS_CLAMP);
    d->SetSamplerState(1, SamplerState::AddressV, gpu::TADDRESS_CLAMP);
    d->SetTexture(1, nullptr);
    d->SetRenderState(gpu::RenderState::DitherEnable, 0);
    d->SetRenderState(gpu::RenderState::SpecularEnable, 0);
    d->SetRenderState(gpu::RenderState::ZWriteEnable, 0);
    d->SetRenderState(gpu::RenderState::ZEnable, 0);
    d->SetRenderState(gpu::RenderState::CullMode, gpu::CULL_NONE);
    d->SetRenderState(gpu::RenderState::Lighting, 0);
}

// Builds everything from adapter to buffers and shows a first frame. Failures after the adapter
// attempt go through FailInit, so the object is left without a device and Init can be called
// again. The device lock is taken before the registry lock, as in Cleanup; code that needs both
// has to keep that order.
D3DInitResult D3DInterface::Init(gpu::Window* window, bool windowed, bool stretch)
{
    std::lock_guard<std::recursive_mutex> deviceLock(mDeviceLock);
    std::lock_guard<std::recursive_mutex> registryLock(mRegistryLock);
    mPresentMemo = PresentMemo{};
    // A second start gives up the first device (and what hangs on it) before making a new one.
    if (mDevice || mD3D)
        Cleanup();
    mWindow = window;

    mD3D = gpu::CreateAdapter();
    if (!mD3D)
        return FailInit(RESULT_DIRECTX_CREATE_FAIL);

    bool found = false;
    const gpu::Format displayFormats[] = {gpu::Format::X8R8G8B8, gpu::Format::R5G6B5};
    const gpu::Format imageFormats[] = {gpu::Format::A8R8G8B8, gpu::Format::A4R4G4B4};
    // Takes the first adapter that fits. On each, a 32-bit display is tried before a 16-bit one,
    // and images with 8 bits per channel before those with 4.
    for (int a = 0; a < mD3D->GetAdapterCount() && !found; ++a) {
        for (gpu::Format df : displayFormats) {
            if (gpu::Failed(mD3D->CheckDeviceType(a, df, df, windowed)))
                continue;
            mDisplayFormat = df;
            for (gpu::Format imf : imageFormats) {
                if (!gpu::Failed(mD3D->CheckDeviceFormat(a, mDisplayFormat, 0, gpu::ResourceType::Surface, imf))) {
                    mImageFormat = imf;
                    mAdapter = a;
                    found = true;
                    break;
                }
            }
            if (found)
                break;
        }
    }
    if (!found)
        return FailInit(RESULT_INVALID_COLORDEPTH);

    // A window sets its own size through its client area; full screen starts from the
    // application's size, and the display mode is chosen further down.
    if (windowed) {
        int w = 0, h = 0;
        if (window)
            window->GetClientSize(&w, &h);
        mWindowWidth = std::max(0, w);
        mWindowHeight = std::max(0, h);
    } else {
        mWindowWidth = mApp ? mApp->GetAppWidth() : 0;
        mWindowHeight = mApp ? mApp->GetAppHeight() : 0;
    }
    mWindowRatio.Set(mWindowWidth, mWindowHeight);
    mD3D->GetDesktopSize(&mDesktopWidth, &mDesktopHeight);
    mDesktopRatio.Set(mDesktopWidth, mDesktopHeight);
    mDisplayWidth = mWindowWidth;
    mDisplayHeight = mWindowHeight;
    mDisplayRatio = mWindowRatio;
    mWindowed = windowed;

    bool vsyncBroken = false;
    gpu::DisplayMode current;
    if (gpu::Failed(mD3D->GetAdapterDisplayMode(mAdapter, &current))) {
        vsyncBroken = true;
        // With the rate unknown, 60 is assumed and the application is told not to pace itself by
        // the display.
        mRefreshRate = 60;
    } else {
        mRefreshRate = static_cast<unsigned>(std::max(0, current.refreshRate));
    }
    if (mApp)
        mApp->SetVSyncBroken(vsyncBroken);

    // Picks the display mode at the desktop's refresh rate, or at any rate if that is unknown. The
    // desktop's own size wins at once; next comes the widest mode of the same ratio, then the
    // largest of all. For a 1920 x 1080 desktop offered 1280 x 720, 1600 x 1200 and 1600 x 900, it
    // takes 1600 x 900.
    if (!windowed) {
        mDisplayWidth = mDisplayHeight = 0;
        int largestW = 0, largestH = 0;
        int count = mD3D->GetAdapterModeCount(mAdapter, mDisplayFormat);
        for (int i = 0; i < count; ++i) {
            gpu::DisplayMode m;
            if (gpu::Failed(mD3D->EnumAdapterModes(mAdapter, mDisplayFormat, i, &m)))
                continue;
            if (!vsyncBroken && static_cast<unsigned>(m.refreshRate) != mRefreshRate)
                continue;
            if (m.width == mDesktopWidth && m.height == mDesktopHeight) {
                mDisplayWidth = m.width;
                mDisplayHeight = m.height;
                break;
            }
            if (MakeRatio(m.width, m.height) == mDesktopRatio && m.width > mDisplayWidth) {
                mDisplayWidth = m.width;
                mDisplayHeight = m.height;
            }
            if (m.width >= largestW && m.height >= largestH) {
                largestW = m.width;
                largestH = m.height;
            }
        }
        // Still zero means that no mode had the desktop's size or ratio.
        if (mDisplayWidth == 0) {
            mDisplayWidth = largestW;
            mDisplayHeight = largestH;
        }
        mDisplayRatio.Set(mDisplayWidth, mDisplayHeight);
    }

    // Rates outside 60 to 100 are brought to the nearer limit, 50 to 60 and 144 to 100. The stored
    // value is then no longer the display's, so pacing by it is switched off.
    if (mRefreshRate < 60 || mRefreshRate > 100) {
        mRefreshRate = mRefreshRate < 60 ? 60 : 100;
        if (mApp)
            mApp->SetVSyncBroken(true);
    }

    // Two blend stages are required because SetFixedDeviceState sets up both.
    if (gpu::Failed(mD3D->GetDeviceCaps(mAdapter, &mCaps)) || mCaps.maxTextureBlendStages < 2)
        return FailInit(RESULT_DIRECTX_CREATE_FAIL);
    // Pacing by the vertical blank needs a Present that waits for it; without one the loop
    // counts real time, or the game would run as fast as frames can be drawn.
    if (!mCaps.presentWaitsForVBlank && mApp)
        mApp->SetVSyncBroken(true);

    unsigned flags = (mCaps.devCaps & gpu::DEVCAPS_HWTRANSFORMANDLIGHT) ? gpu::CREATE_HARDWARE_VERTEXPROCESSING
                                                                         : gpu::CREATE_SOFTWARE_VERTEXPROCESSING;
    flags |= gpu::CREATE_MULTITHREADED;
    gpu::PresentParameters pp;
    // A window without client area still gets a back buffer of one pixel.
    pp.backBufferWidth = std::max(1, mDisplayWidth);
    pp.backBufferHeight = std::max(1, mDisplayHeight);
    pp.backBufferFormat = mDisplayFormat;
    pp.backBufferCount = 1;
    pp.windowed = windowed;
    pp.deviceWindow = window;
    if (gpu::Failed(mD3D->CreateDevice(mAdapter, window, flags, pp, &mDevice)) || !mDevice)
        return FailInit(RESULT_DIRECTX_CREATE_FAIL);

    mDevice->SetTransform(gpu::TransformType::World, gpu::Matrix::Identity());
    mDevice->SetTransform(gpu::TransformType::View, gpu::Matrix::Identity());
    // Shaders need both pixel and vertex version 2.0; with only one of them, SetDrawState leaves
    // shaders alone.
    gShadersUsable = mCaps.pixelShaderVersion >= gpu::PixelShaderVersion(2, 0) &&
                     mCaps.vertexShaderVersion >= gpu::VertexShaderVersion(2, 0);

    // Has to come before UpdateDisplayRect, which compares the display area with this rectangle.
    mAppRect = Rect(0, 0, mApp ? mApp->GetAppWidth() : 0, mApp ? mApp->GetAppHeight() : 0);
    UpdateDisplayRect(stretch);
    SetFixedDeviceState();
    // The recorded state belongs to an earlier device or to none, while the new one starts with
    // its own defaults.
    InvalidateDrawState();

    if (mCaps.maxTextureWidth == 0) {
        gMaxTextureWidth = gMaxTextureHeight = gMinTextureWidth = gMinTextureHeight = 64;
        gMaxTextureAspectRatio = 1;
    } else {
        gMaxTextureWidth = mCaps.maxTextureWidth;
        gMaxTextureHeight = mCaps.maxTextureHeight;
        gMinTextureWidth = gMinTextureHeight = 2;
        // A reported ratio of 0 is taken as no practical limit.
        gMaxTextureAspectRatio = mCaps.maxTextureAspectRatio == 0 ? 65536 : mCaps.maxTextureAspectRatio;
    }
    // Sizes must be powers of two only if the device demands it without allowing the conditional
    // exception.
    gTexturePow2 = (mCaps.textureCaps & gpu::TEXTURECAPS_POW2) && !(mCaps.textureCaps & gpu::TEXTURECAPS_NONPOW2CONDITIONAL);

    if (gpu::Failed(mD3D->CheckDeviceFormat(mAdapter, mDisplayFormat, 0, gpu::ResourceType::Texture,
                                            gpu::Format::A8R8G8B8)))
        return FailInit(RESULT_DIRECTX_CREATE_FAIL);
    mDevice->SetFVF(kTexturedVertexFormat);

    gpu::Surface* backBuffer = nullptr;
    if (CheckD3DError(mDevice->GetBackBuffer(0, 0, &backBuffer), "GetBackBuffer"))
        return FailInit(RESULT_FAIL);

    RendererHooks& hooks = GetRendererHooks();
    // Deletes through the hook and clears the member, so a missing hook or a later failure leaves
    // no stale pointer.
    auto remove = [&](Image*& image) {
        if (image && hooks.deleteImage)
            hooks.deleteImage(image);
        image = nullptr;
    };
    remove(mBackBufferImage);
    mBackBufferImage = hooks.attachBackBuffer ? hooks.attachBackBuffer(this, backBuffer) : nullptr;
    // GetBackBuffer hands out a counted reference, which is given back once the image has been
    // attached.
    backBuffer->Release();
    remove(mCursorCompositeImage);
    remove(mDrawBuffer);
    int appW = mAppRect.mWidth, appH = mAppRect.mHeight;
    if (hooks.createRenderTarget) {
        // Both targets have the application's size, not the display's; Present does the scaling
        // and placing.
        mCursorCompositeImage = hooks.createRenderTarget(this, appW, appH);
        mDrawBuffer = hooks.createRenderTarget(this, appW, appH);
    }
    for (Image* image : {mBackBufferImage, mCursorCompositeImage, mDrawBuffer})
        if (image && hooks.setDeviceOnly)
            hooks.setDeviceOnly(image);

    mRenderTarget = mDrawBuffer;
    // The recorded scissor state and the device's are set together, as SetClipRect relies on the
    // record to skip calls.
    mScissorOn = false;
    mDevice->SetRenderState(gpu::RenderState::ScissorTestEnable, 0);
    // Set only now that the buffers exist: the drawing methods return at once while it is false,
    // and so would the Redraw below.
    mDeviceReady = true;

    if (hooks.purgeBits) {
        // A copy, because the hook may add or remove images while the loop runs.
        std::vector<Image*> images(mImages.begin(), mImages.end());
        for (Image* image : images)
            hooks.purgeBits(image);
    }
    Redraw();
    return RESULT_OK;
}

// Works out where the frame goes on the display. In a window, or when stretching, it fills the
// whole area; otherwise it keeps its shape and is centred between bars.
void D3DInterface::UpdateDisplayRect(bool stretch)
{
    WriteDebugOutput(L"Application requests %4lu x %4lu [%2d:%2d]\n", (unsigned long)mWindowWidth,
                     (unsigned long)mWindowHeight, mWindowRatio.mNumerator, mWindowRatio.mDenominator);
    mPresentRect = Rect(0, 0, mDisplayWidth, mDisplayHeight);
    if (mWindowed) {
        WriteDebugOutput(L"Window is            %4lu x %4lu [%2d:%2d]\n", (unsigned long)mDisplayWidth,
                         (unsigned long)mDisplayHeight, mDisplayRatio.mNumerator, mDisplayRatio.mDenominator);
    } else {
        WriteDebugOutput(L"Desktop is           %4lu x %4lu [%2d:%2d]\n", (unsigned long)mDesktopWidth,
                         (unsigned long)mDesktopHeight, mDesktopRatio.mNumerator, mDesktopRatio.mDenominator);
        WriteDebugOutput(L"Display is           %4lu x %4lu [%2d:%2d]\n", (unsigned long)mDisplayWidth,
                         (unsigned long)mDisplayHeight, mDisplayRatio.mNumerator, mDisplayRatio.mDenominator);
        int64_t N = mWindowRatio.mNumerator, D = mWindowRatio.mDenominator;
        int64_t dn = mDesktopRatio.mNumerator, dd = mDesktopRatio.mDenominator;
        // Without a window or desktop size there is nothing to fit: the whole display is used.
        bool degenerate = D == 0 || dd == 0 || mWindowWidth <= 0 || mWindowHeight <= 0;
        if (!stretch && !degenerate) {
            enum { Whole, Pillar, Letter } fit = Whole;
            // Compares the ratios in whole numbers by scaling the window's to the desktop's
            // denominator. A 4:3 window on a 16:9 desktop gives 4 * 9 / 3 = 12, below 16, so bars
            // go left and right. As division drops the remainder, the reverse scaling below
            // settles the cases this one cannot tell apart.
            int64_t t1 = N * dd / D;
            if (t1 < dn) {
                fit = Pillar;
            } else {
                int64_t t2 = dn * D / dd;
                if (t2 > N)
                    fit = Pillar;
                else if (t2 < N)
                    fit = Letter;
                else
                    fit = dn < t1 ? Letter : Whole;
            }
            if (fit == Pillar) {
                // For 800 x 600 on 1920 x 1080 the width is 800 * 1080 / 600 = 1440, with (1920 -
                // 1440) / 2 = 240 pixels free on each side.
                int width = static_cast<int>(int64_t(mWindowWidth) * mDisplayHeight / mWindowHeight);
                mPresentRect = Rect((mDisplayWidth - width) / 2, 0, width, mDisplayHeight);
            } else if (fit == Letter) {
                // For 1280 x 720 on 1280 x 1024 the height is 720, which leaves 152 pixels above
                // and below.
                int height = static_cast<int>(int64_t(mWindowHeight) * mDisplayWidth / mWindowWidth);
                mPresentRect = Rect(0, (mDisplayHeight - height) / 2, mDisplayWidth, height);
            }
        }
    }
    WriteDebugOutput(L"Draw buffer is       %4lu x %4lu [%2d:%2d]\n", (unsigned long)mWindowWidth,
                     (unsigned long)mWindowHeight, mWindowRatio.mNumerator, mWindowRatio.mDenominator);
    // Compared with the application's rectangle, not the display's, so a frame enlarged to fill
    // the display asks for a clear as well. A mere shift needs a clear but no stretch.
    mNeedsClear = !(mPresentRect == mAppRect);
    mStretch = mPresentRect.mWidth != mAppRect.mWidth || mPresentRect.mHeight != mAppRect.mHeight;
    if (mApp)
        mApp->SetMouseRects(mAppRect, mPresentRect);
}

// Gives up the device but keeps images, fonts and shaders registered, so that a later Init can
// serve them again. What they hold on the device is released first, while it still exists. Each
// set is copied, as a hook may change it.
void D3DInterface::Cleanup()
{
    std::lock_guard<std::recursive_mutex> deviceLock(mDeviceLock);
    std::lock_guard<std::recursive_mutex> registryLock(mRegistryLock);
    mDeviceReady = false;
    mRenderTarget = nullptr;
    mPresentMemo = PresentMemo{};
    RendererHooks& hooks = GetRendererHooks();
    if (hooks.releaseDeviceObjects) {
        std::vector<Image*> images(mImages.begin(), mImages.end());
        for (Image* image : images)
            hooks.releaseDeviceObjects(image);
    }
    if (hooks.releaseFont)
        for (SysFont* font : std::vector<SysFont*>(mSysFonts.begin(), mSysFonts.end()))
            hooks.releaseFont(font);
    if (hooks.disableShaders)
        hooks.disableShaders();
    if (hooks.releaseShader)
        for (ShaderProgram* shader : std::vector<ShaderProgram*>(mShaders.begin(), mShaders.end()))
            hooks.releaseShader(shader);
    ReleaseDevice();
}

// Frees what this object made on the device, then the device and the adapter. It is called after
// failed starts as well as complete ones, so each step copes with members that are still null, and
// a second call finds nothing left to release.
void D3DInterface::ReleaseDevice()
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    // The scene has to end while the device is still there.
    if (mSceneOpen)
        EndScene();
    RendererHooks& hooks = GetRendererHooks();
    if (hooks.freeVertexScratchBuffers)
        hooks.freeVertexScratchBuffers();
    if (hooks.clearScratchImages)
        hooks.clearScratchImages();
    mDeviceReady = false;
    for (Image** image : {&mScratchTargets[0], &mScratchTargets[1], &mDrawBuffer, &mCursorCompositeImage,
                          &mBackBufferImage}) {
        if (*image && hooks.deleteImage)
            hooks.deleteImage(*image);
        *image = nullptr;
    }
    mRenderTarget = nullptr;
    // The device goes before the adapter that created it, and after the images above that live on
    // it.
    ReleaseRef(mDevice);
    ReleaseRef(mD3D);
    // Cursors still in use join those set aside by RemoveImage, so that all are destroyed in one
    // place.
    for (auto& [image, cursor] : mHardwareCursors)
        mRetiredCursors.push_back(cursor);
    mHardwareCursors.clear();
    for (int cursor : mRetiredCursors)
        if (hooks.destroyCursor)
            hooks.destroyCursor(cursor);
    mRetiredCursors.clear();
    mSoftwareCursor = true;
}

gpu::Result D3DInterface::CreateRenderTarget(int width, int height, gpu::Format format, gpu::Surface** surface)
{
    if (!mDevice)
        return gpu::kErrInvalidCall;
    return mDevice->CreateRenderTarget(width, height, format, false, surface);
}

// The viewport covers the whole surface, while the projection is built from the image's size, so
// drawing keeps to pixels on a surface with spare room.
void D3DInterface::ApplyRenderTargetView(int width, int height, int surfaceWidth, int surfaceHeight)
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    if (!mDevice)
        return;
    gpu::Viewport vp{0, 0, surfaceWidth, surfaceHeight, 0.0f, 1.0f};
    CheckD3DError(mDevice->SetViewport(vp), "SetViewport");
    gpu::Matrix p = RenderTargetProjection(width, height, surfaceWidth, surfaceHeight);
    // Copied as it stands, in the device's element order, without the swap that ToDeviceMatrix
    // makes.
    std::memcpy(gProjectionMatrix.mData, p.m, sizeof(p.m));
    mDevice->SetTransform(gpu::TransformType::Projection, p);
}

void D3DInterface::AddImage(Image* image)
{
    std::lock_guard<std::recursive_mutex> lock(mRegistryLock);
    mImages.insert(image);
}

// Drops each pointer to the image kept here as target, cursor or registered image. The device lock
// is released before the registry lock is taken, so the two are not nested in this method.
void D3DInterface::RemoveImage(Image* image)
{
    {
        std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
        if (mRenderTarget == image)
            mRenderTarget = nullptr;
        if (mCursorImage == image)
            mCursorImage = nullptr;
        // A later image at the same address must not find this one's cursor.
        auto cursor = mHardwareCursors.find(image);
        if (cursor != mHardwareCursors.end()) {
            // The handle is only set aside here; ReleaseDevice destroys it.
            mRetiredCursors.push_back(cursor->second);
            mHardwareCursors.erase(cursor);
        }
    }
    std::lock_guard<std::recursive_mutex> lock(mRegistryLock);
    mImages.erase(image);
}

// Fonts and shaders are guarded by the device lock, unlike images, which have the registry lock.
void D3DInterface::AddSysFont(SysFont* font)
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    mSysFonts.insert(font);
}

void D3DInterface::RemoveSysFont(SysFont* font)
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    mSysFonts.erase(font);
}

void D3DInterface::AddShader(ShaderProgram* shader)
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    mShaders.insert(shader);
}

void D3DInterface::RemoveShader(ShaderProgram* shader)
{
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    mShaders.erase(shader);
}

// Returns a new image with a copy of the draw buffer, or null if there is none or a needed hook is
// missing.
Image* D3DInterface::CaptureScreen()
{
    RendererHooks& hooks = GetRendererHooks();
    if (!hooks.createImage || !hooks.getSize)
        return nullptr;
    int w = 0, h = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
        if (!mDrawBuffer)
            return nullptr;
        hooks.getSize(mDrawBuffer, &w, &h);
    }
    // Made outside the device lock: a new image joins the application's image set,
    // whose lock always comes first.
    Image* image = hooks.createImage(this, w, h);
    std::lock_guard<std::recursive_mutex> lock(mDeviceLock);
    // The draw buffer is tested again because the lock was open in between and the device may have
    // been released; the image is then returned without the copy.
    if (image && hooks.drawImage && mDrawBuffer)
        hooks.drawImage(image, mDrawBuffer, nullptr, 0, 0, DRAWMODE_NONE);
    return image;
}
