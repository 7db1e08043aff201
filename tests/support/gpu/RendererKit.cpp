/*
 * Runs a D3DInterface on a software adapter and answers its image calls with FakeImage records.
 * The constructor puts an adapter factory, a settings object and a set of hooks into shared state
 * outside the kit, and the destructor takes them out again, so two kits must not be alive at once.
 * The renderer then calls the lambdas of InstallHooks, which work on FakeImages through the kit's
 * methods, with mOwned as the list of live ones.
 */
#include "support/gpu/RendererKit.h"

#include <algorithm>
#include <cstring>

namespace testkit {
namespace {

// noAdapter and config are read at each call, so a test can change them before the renderer next
// asks for an adapter.
gpu::Adapter* MakeAdapter(void* context)
{
    auto* kit = static_cast<RendererKit*>(context);
    if (kit->noAdapter)
        return nullptr;
    auto* soft = new gpu::soft::SoftAdapter(kit->config);
    auto* recording = new gpu::record::RecordingAdapter(soft, kit->log);
    // Gives up the reference that came with new; from here on soft lives by the reference the
    // recording wrapper holds.
    soft->Release();
    return recording;
}

} // namespace

RendererKit::RendererKit(gpu::soft::AdapterConfig c, int windowWidth, int windowHeight)
    : config(std::move(c)), window(windowWidth, windowHeight)
{
    // The factory, settings and hooks go in before the renderer exists, so they are there for
    // whatever it looks up from its constructor on. The factory and the lambdas keep the plain
    // this, so the kit must stay at its address.
    gpu::SetAdapterFactory(&MakeAdapter, this);
    SetSettingsAccess(&settings);
    InstallHooks();
    renderer = new D3DInterface(&app);
}

RendererKit::~RendererKit()
{
    // The renderer goes first, while hooks and images still work for any call it makes as it
    // closes down. The deleteImage hook erases from mOwned, so the loop below must not start
    // earlier.
    delete renderer;
    for (FakeImage* f : mOwned) {
        if (f->texture)
            f->texture->Release();
        if (f->surface)
            f->surface->Release();
        delete f;
    }
    GetRendererHooks() = RendererHooks();
    SetSettingsAccess(nullptr);
    gpu::SetAdapterFactory(nullptr, nullptr);
}

// The kit owns the image until DeleteImage or the destructor. pixels needs w * h entries, since
// Upload copies h rows of w; an empty vector gives an image that Draw skips.
Image* RendererKit::MakeImage(int w, int h, const std::vector<uint32_t>& pixels, const std::wstring& name)
{
    auto* f = new FakeImage;
    f->width = w;
    f->height = h;
    f->bits = pixels;
    f->name = name;
    mOwned.push_back(f);
    renderer->AddImage(AsImage(f));
    return AsImage(f);
}

void RendererKit::DeleteImage(Image* image)
{
    renderer->RemoveImage(image);
    FakeImage* f = Fake(image);
    if (f->texture)
        f->texture->Release();
    if (f->surface)
        f->surface->Release();
    f->texture = nullptr;
    f->surface = nullptr;
    // The image must be in mOwned, because erasing the end iterator is undefined.
    mOwned.erase(std::find(mOwned.begin(), mOwned.end(), f));
    delete f;
}

void RendererKit::Upload(FakeImage* f)
{
    // An existing texture is kept, so a later change to bits shows only after releaseDeviceObjects
    // has dropped the texture. Without bits or a device the texture stays null, which Draw checks.
    if (f->texture || f->bits.empty() || !renderer->mDevice)
        return;
    renderer->mDevice->CreateTexture(f->width, f->height, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, &f->texture);
    gpu::LockedRect lr;
    f->texture->LockRect(0, &lr, nullptr, gpu::LOCK_DISCARD);
    // Rows are copied one by one because pitch, in bytes, may exceed width * 4.
    for (int y = 0; y < f->height; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, f->bits.data() + size_t(y) * f->width,
                    size_t(f->width) * 4);
    f->texture->UnlockRect(0);
}

bool RendererKit::Activate(Image* image)
{
    FakeImage* f = Fake(image);
    if (!f->surface)
        return false;
    if (renderer->mRenderTarget == image)
        return true;
    renderer->EndScene();
    renderer->mRenderTarget = image;
    if (CheckD3DError(renderer->mDevice->SetRenderTarget(0, f->surface), "SetRenderTarget"))
        return false;
    gpu::SurfaceDesc d;
    f->surface->GetDesc(&d);
    renderer->ApplyRenderTargetView(f->width, f->height, d.width, d.height);
    return true;
}

void RendererKit::Draw(Image* dest, Image* source, const Rect* stretchTo, int x, int y, int mode)
{
    std::lock_guard<std::recursive_mutex> lock(renderer->mDeviceLock);
    FakeImage* s = Fake(source);
    Upload(s);
    // The order matters: a source without a texture leaves the target alone, and BeginScene has to
    // follow Activate, which may have ended the scene.
    if (!s->texture || !Activate(dest) || !renderer->BeginScene())
        return;
    DrawState state;
    state.mDrawMode = mode;
    renderer->SetDrawState(&state, source);
    renderer->SetClipRect(nullptr);
    gpu::SurfaceDesc d;
    s->texture->GetLevelDesc(0, &d);
    // The texture may be larger than the image: 100 pixels in a 128 wide texture end at u =
    // 0.78125.
    float u = float(s->width) / d.width, v = float(s->height) / d.height;
    // Direct3D 9 puts pixel centres on whole coordinates, so the half pixel lines texels up with
    // pixels: a 40 wide image at x = 20 spans 19.5 to 59.5 and covers pixels 20 to 59.
    float x0 = (stretchTo ? stretchTo->mX : x) - 0.5f, y0 = (stretchTo ? stretchTo->mY : y) - 0.5f;
    float x1 = x0 + (stretchTo ? stretchTo->mWidth : s->width), y1 = y0 + (stretchTo ? stretchTo->mHeight : s->height);
    TexturedVertex q[4] = {{x0, y0, 0, 0xFFFFFFFFu, 0, 0}, {x0, y1, 0, 0xFFFFFFFFu, 0, v},
                           {x1, y0, 0, 0xFFFFFFFFu, u, 0}, {x1, y1, 0, 0xFFFFFFFFu, u, v}};
    renderer->mDevice->SetTexture(0, s->texture);
    renderer->mDevice->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, q, sizeof(TexturedVertex));
    renderer->mDevice->SetTexture(0, nullptr);
}

std::vector<uint32_t> RendererKit::ReadImage(Image* image)
{
    FakeImage* f = Fake(image);
    gpu::Surface* copy = nullptr;
    gpu::SurfaceDesc d;
    f->surface->GetDesc(&d);
    renderer->mDevice->CreateOffscreenPlainSurface(d.width, d.height, d.format, gpu::Pool::SystemMem, &copy);
    renderer->mDevice->GetRenderTargetData(f->surface, copy);
    gpu::LockedRect lr;
    copy->LockRect(&lr, nullptr, gpu::LOCK_READONLY);
    std::vector<uint32_t> out(size_t(f->width) * f->height);
    for (int y = 0; y < f->height; ++y)
        std::memcpy(out.data() + size_t(y) * f->width, static_cast<uint8_t*>(lr.bits) + y * lr.pitch,
                    size_t(f->width) * 4);
    copy->UnlockRect();
    copy->Release();
    return out;
}

void RendererKit::InstallHooks()
{
    RendererHooks& h = GetRendererHooks();
    h = RendererHooks();
    h.attachBackBuffer = [this](D3DInterface*, gpu::Surface* surface) {
        auto* f = new FakeImage;
        gpu::SurfaceDesc d;
        surface->GetDesc(&d);
        f->width = d.width;
        f->height = d.height;
        f->surface = surface;
        surface->AddRef();
        f->attached = true;
        mOwned.push_back(f);
        renderer->AddImage(AsImage(f));
        return AsImage(f);
    };
    h.createRenderTarget = [this](D3DInterface* r, int w, int height) -> Image* {
        auto* f = new FakeImage;
        f->width = w;
        f->height = height;
        // With no device or a failed creation the image is still registered, but without a
        // surface, so Activate refuses it.
        if (r->mDevice && !gpu::Failed(r->mDevice->CreateTexture(w, height, 1, gpu::USAGE_RENDERTARGET,
                                                                 gpu::Format::A8R8G8B8, gpu::Pool::Default,
                                                                 &f->texture))) {
            f->texture->GetSurfaceLevel(0, &f->surface);
            r->mDevice->ColorFill(f->surface, nullptr, 0);
        }
        mOwned.push_back(f);
        renderer->AddImage(AsImage(f));
        return AsImage(f);
    };
    h.createImage = h.createRenderTarget;
    h.setDeviceOnly = [this](Image* i) { Fake(i)->deviceOnly = true; };
    h.deleteImage = [this](Image* i) { DeleteImage(i); };
    h.releaseDeviceObjects = [this](Image* i) {
        FakeImage* f = Fake(i);
        ++f->releaseDeviceObjectsCalls;
        if (f->texture)
            f->texture->Release();
        f->texture = nullptr;
        // An attached back buffer keeps its surface here; a render target loses both objects and
        // has no bits to rebuild them from.
        if (!f->attached && f->surface) {
            f->surface->Release();
            f->surface = nullptr;
        }
    };
    h.purgeBits = [this](Image* i) { ++Fake(i)->purgeCalls; };
    h.activateRenderTarget = [this](Image* i) { return Activate(i); };
    h.getSurface = [this](Image* i) { return Fake(i)->surface; };
    h.getSize = [this](Image* i, int* w, int* hh) {
        *w = Fake(i)->width;
        *hh = Fake(i)->height;
    };
    h.isPremultiplied = [this](Image* i) { return Fake(i)->premultiplied; };
    h.getName = [this](Image* i) { return Fake(i)->name; };
    h.getBits = [this](Image* i) -> const uint32_t* {
        FakeImage* f = Fake(i);
        return f->bits.empty() ? nullptr : f->bits.data();
    };
    h.drawImage = [this](Image* dest, Image* source, const Rect* stretchTo, int x, int y, int mode) {
        Draw(dest, source, stretchTo, x, y, mode);
    };
    h.findCursorHotSpot = [this](const std::wstring& name, int* x, int* y) {
        auto it = hotSpots.find(name);
        if (it == hotSpots.end())
            return false;
        *x = it->second.first;
        *y = it->second.second;
        return true;
    };
    h.createCursor = [this](const uint32_t*, int, int, int, int, bool) { return ++cursorsMade; };
    h.setCursor = [this](int c) { cursorSet = c; };
    h.destroyCursor = [this](int) { ++cursorsDestroyed; };
}

} // namespace testkit
