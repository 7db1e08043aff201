#pragma once
// The one renderer of the program, on the device layer (platform/gpu): adapter and format
// choice, the full-screen display mode, the device and its fixed state, texture limits,
// the back buffer, draw buffer and cursor-composite buffer, where the draw buffer is shown
// (offset and letterboxed, or stretched), registries of live images, system fonts and
// shader programs for device loss, draw modes and untextured primitives, the cursor, and
// the end of every frame (compose, cursor, present).
//
// Sections: results and checks; texture limits; the class (lifecycle, registries, frame,
// draw state, primitives, textured blits, cursor); fields.
//
// Locks: mDeviceLock serialises every device use and is recursive (Init holds it while it
// redraws; shader apply takes it again); mRegistryLock guards mImages and is always taken
// after the device lock.

#include "graphics/Color.h"
#include "graphics/DrawState.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Ratio.h"
#include "graphics/Rect.h"
#include "graphics/RendererHooks.h"
#include "platform/gpu/Device.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class TextureData;
struct BatchedBlt;
struct BatchedMaskedBlt;
struct TriVertex;

enum D3DInitResult {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DIRECTX_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
};

std::string GetD3DResultName(D3DInitResult result);

// True when `result` is a failure; the failure is recorded as the settings string
// "Test3D\RuntimeError" ("<context>: <error text>"), never shown.
// (A view: the drawing calls pass literals, made into strings only on a failure.)
bool CheckD3DError(gpu::Result result, std::string_view context);

// Texture limits recorded by Init, obeyed by the texture pieces and image fonts.
extern int gMaxTextureWidth;
extern int gMaxTextureHeight;
extern int gMinTextureWidth;
extern int gMinTextureHeight;
extern int gMaxTextureAspectRatio;
extern bool gTexturePow2;
// Pixel and vertex shader 2.0 are available (set by Init).
extern bool gShadersUsable;
// The projection of the current render target, in the device's (row-vector) form.
extern Matrix4x4 gProjectionMatrix;

// The projection that maps pixel (x, y) at depth 0 of an image of w x h on a surface of
// surfaceWidth x surfaceHeight onto the same pixel of a viewport covering the surface.
gpu::Matrix RenderTargetProjection(int w, int h, int surfaceWidth, int surfaceHeight);
gpu::Matrix ToDeviceMatrix(const Matrix4x4& m); // the transpose, for the device's row vectors

class D3DInterface {
public:
    explicit D3DInterface(RendererApp* app);
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // ---- lifecycle ----
    D3DInitResult Init(gpu::Window* window, bool windowed, bool stretch);
    void UpdateDisplayRect(bool stretch);
    void Cleanup();
    void ReleaseDevice();
    Image* GetDrawBuffer() { return mDrawBuffer; }
    gpu::Result CreateRenderTarget(int width, int height, gpu::Format format, gpu::Surface** surface);
    // For a render target that became current: the viewport covering its whole surface and
    // its projection (also stored in gProjectionMatrix).
    void ApplyRenderTargetView(int width, int height, int surfaceWidth, int surfaceHeight);

    // ---- registries ----
    void AddImage(Image* image);
    void RemoveImage(Image* image);
    void AddSysFont(SysFont* font);
    void RemoveSysFont(SysFont* font);
    void AddShader(ShaderProgram* shader);
    void RemoveShader(ShaderProgram* shader);
    // Defined with the texture code (TextureData).
    bool EnsureTextureData(Image* image);
    bool RecoverBits(Image* image);
    Image* CaptureScreen();

    // ---- frame ----
    bool BeginScene();
    void EndScene();
    bool Redraw();
    gpu::Result Present();

    // ---- draw state and primitives ----
    void SetDrawState(const DrawState* state, Image* source);
    void SetClipRect(const FRect* clip);
    void FillRect(const Rect& rect, const Color& color, const DrawState* state);
    void DrawLines(const std::vector<FPoint>& points, const FRect* clip, const Color& color, const DrawState* state);
    void FillPolygon(const Point* points, int count, int offsetX, int offsetY, const FRect* clip, const Color& color,
                     const DrawState* state);
    void ClearRect(const Rect& rect);

    // ---- textured blits: defined with the texture code (TextureData) ----
    void Blt(Image* source, float x, float y, const FRect& sourceRect, const Color& color, const DrawState* state);
    void BltMirror(Image* source, float x, float y, const FRect& sourceRect, const Color& color,
                   const DrawState* state);
    void StretchBlt(Image* source, const FRect& destRect, const FRect& sourceRect, const FRect* clip,
                    const Color& color, const DrawState* state, bool mirror);
    void BltRotated(Image* source, float x, float y, const FRect& sourceRect, const FRect* clip, const Color& color,
                    const DrawState* state, double angle, float centerX, float centerY);
    void BltMatrix(Image* source, float x, float y, const Matrix4x4& matrix, const FRect* clip, const Color& color,
                   const DrawState* state, const FRect& sourceRect, bool centered);
    void BltMasked(Image* source, Image* mask, float x, float y, const FRect& sourceRect, const FRect& maskRect,
                   const Color& color, const DrawState* state);

    // ---- cursor ----
    bool SetCursorImage(Image* image, bool* wasSoftwareOut);
    void SetCursorPos(int x, int y);

    // ---- fields ----
    RendererApp* mApp;
    std::recursive_mutex mDeviceLock;
    std::recursive_mutex mRegistryLock;
    gpu::Adapter* mD3D = nullptr;
    int mAdapter = 0;
    gpu::Device* mDevice = nullptr;
    gpu::Caps mCaps;
    gpu::Format mDisplayFormat = gpu::Format::Unknown;
    gpu::Format mImageFormat = gpu::Format::Unknown;
    Image* mBackBufferImage = nullptr;
    Image* mCursorCompositeImage = nullptr;
    Image* mDrawBuffer = nullptr;
    Image* mRenderTarget = nullptr;
    Image* mScratchTargets[2] = {nullptr, nullptr};
    int mWindowWidth = 0, mWindowHeight = 0;
    Ratio mWindowRatio;
    int mDesktopWidth = 0, mDesktopHeight = 0;
    Ratio mDesktopRatio;
    int mDisplayWidth = 0, mDisplayHeight = 0;
    Ratio mDisplayRatio;
    Rect mAppRect;
    Rect mPresentRect;
    bool mStretch = false;
    bool mScissorOn = false;
    FRect mScissorRect;
    unsigned mRefreshRate = 60;
    bool mDeviceReady = false;
    bool mWindowed = true;
    std::set<Image*> mImages;
    std::set<SysFont*> mSysFonts;
    std::set<ShaderProgram*> mShaders;
    bool mSceneOpen = false;
    bool mNeedsClear = false;
    // Written by the cursor thread without a lock.
    std::atomic<int> mCursorX{0}, mCursorY{0};
    int mDrawnCursorX = 0, mDrawnCursorY = 0;
    Image* mCursorImage = nullptr;
    bool mSoftwareCursor = false;
    int mCursorHotSpotX = 0, mCursorHotSpotY = 0;
    std::map<Image*, int> mHardwareCursors;
    // Cursors of images deleted meanwhile; the window keeps them until ReleaseDevice.
    std::vector<int> mRetiredCursors;
    DrawState mDrawState;
    gpu::Window* mWindow = nullptr;

private:
    // True when the present would put exactly the last present's pixels into an untouched
    // back buffer again (an idle frame redrawn once a second); keeps the source pixels.
    bool RepeatsLastPresent(Image* source);

    // What the last present drew into the back buffer from, and the back buffer's content
    // version after it: valid while that version stays.
    struct PresentMemo {
        bool valid = false;
        uint64_t backBufferVersion = 0;
        Image* source = nullptr;
        Rect rect;
        bool stretch = false, clear = false;
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
    };
    PresentMemo mPresentMemo;

    void DrawPrimitive(gpu::PrimitiveType type, int count, const TexturedVertex* vertices, const char* context);
    void InvalidateDrawState();
    void SetFixedDeviceState();
    D3DInitResult FailInit(D3DInitResult result);
};
