// Resources of the software device: creation limits, locking, copies between surfaces,
// reference counts and the adapter's answers.
#include "support/gpu/DeviceKit.h"
#include "platform/gpu/soft/SoftAdapter.h"

#include <gtest/gtest.h>

#include <cstring>

using testkit::DeviceKit;

namespace {

// Gives opaque pixels that vary from one to the next, so a shifted or swapped copy shows up. Pixel
// 0 is 0xFF000000 and pixel 1 is 0xFF9E3779; bits above the low 24 are cut off by the cast or
// covered by the alpha.
std::vector<uint32_t> Pattern(int w, int h)
{
    std::vector<uint32_t> p(size_t(w) * h);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    return p;
}

// Returns a system memory surface filled with px, which must hold at least w * h pixels. The
// caller owns the reference and releases it. The checks are EXPECT because ASSERT returns without
// a value and can't be used in a function that returns one.
gpu::Surface* SystemSurface(DeviceKit& kit, int w, int h, const std::vector<uint32_t>& px)
{
    gpu::Surface* s = nullptr;
    EXPECT_EQ(kit.device->CreateOffscreenPlainSurface(w, h, gpu::Format::A8R8G8B8, gpu::Pool::SystemMem, &s), gpu::kOk);
    gpu::LockedRect lr;
    EXPECT_EQ(s->LockRect(&lr, nullptr, gpu::LOCK_DISCARD), gpu::kOk);
    // Rows are copied one at a time because the pitch is in bytes and may be larger than w * 4.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, px.data() + y * w, size_t(w) * 4);
    s->UnlockRect();
    return s;
}

TEST(SoftResources, UpdateSurfaceThenReadBackRoundTrips)
{
    DeviceKit kit(8, 8);
    auto px = Pattern(5, 3);
    gpu::Surface* sys = SystemSurface(kit, 5, 3, px);
    gpu::Surface* rt = nullptr;
    ASSERT_EQ(kit.device->CreateRenderTarget(5, 3, gpu::Format::A8R8G8B8, false, &rt), gpu::kOk);
    ASSERT_EQ(kit.device->UpdateSurface(sys, nullptr, rt, nullptr), gpu::kOk);
    EXPECT_EQ(kit.Read(rt), px);
    // A render target that is not lockable refuses locks; wrong pools and formats are refused.
    gpu::LockedRect lr;
    EXPECT_EQ(rt->LockRect(&lr, nullptr, 0), gpu::kErrInvalidCall);
    // Uploads go from system memory to the render target and GetRenderTargetData goes the other
    // way. Both calls here have the two surfaces swapped.
    EXPECT_EQ(kit.device->UpdateSurface(rt, nullptr, sys, nullptr), gpu::kErrInvalidCall);
    EXPECT_EQ(kit.device->GetRenderTargetData(sys, rt), gpu::kErrInvalidCall);
    sys->Release();
    rt->Release();
}

TEST(SoftResources, StretchRectCopiesAndScales)
{
    DeviceKit kit(8, 8);
    auto px = Pattern(4, 4);
    gpu::Texture* tex = kit.MakeTexture(4, 4, px, gpu::USAGE_RENDERTARGET);
    gpu::Surface* level = nullptr;
    ASSERT_EQ(tex->GetSurfaceLevel(0, &level), gpu::kOk);
    gpu::Surface* rt = nullptr;
    kit.device->CreateRenderTarget(8, 8, gpu::Format::A8R8G8B8, false, &rt);
    kit.Fill(rt, 0);
    // Right and bottom are exclusive, so both rectangles are 2 by 2. Source pixel (1, 1) lands on
    // (4, 4) and (2, 2) on (5, 5), while (3, 3) of the target keeps its fill of 0, a value the
    // opaque pattern can't produce.
    gpu::IntRect src{1, 1, 3, 3}, dst{4, 4, 6, 6};
    ASSERT_EQ(kit.device->StretchRect(level, &src, rt, &dst, gpu::TEXF_NONE), gpu::kOk);
    auto out = kit.Read(rt);
    EXPECT_EQ(out[4 * 8 + 4], px[1 * 4 + 1]);
    EXPECT_EQ(out[5 * 8 + 5], px[2 * 4 + 2]);
    EXPECT_EQ(out[3 * 8 + 3], 0u);
    // Doubling with point filtering repeats each pixel twice.
    gpu::IntRect whole{0, 0, 8, 8};
    ASSERT_EQ(kit.device->StretchRect(level, nullptr, rt, &whole, gpu::TEXF_POINT), gpu::kOk);
    out = kit.Read(rt);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(out[y * 8 + x], px[(y / 2) * 4 + x / 2]);
    // The source level is only 4 by 4, so this rectangle is refused rather than cut to fit.
    gpu::IntRect outside{0, 0, 9, 9};
    EXPECT_EQ(kit.device->StretchRect(level, &outside, rt, nullptr, gpu::TEXF_NONE), gpu::kErrInvalidCall);
    level->Release();
    tex->Release();
    rt->Release();
}

TEST(SoftResources, ColorFillAndClearRespectTheirRectangles)
{
    DeviceKit kit(8, 8);
    gpu::Surface* rt = nullptr;
    kit.device->CreateRenderTarget(8, 8, gpu::Format::A8R8G8B8, false, &rt);
    kit.Fill(rt, 0xFFFFFFFFu);
    // Covers columns 2 to 3 and rows 2 to 4. The checks take two opposite corners inside and (3,
    // 5), the first row below.
    gpu::IntRect r{2, 2, 4, 5};
    kit.device->ColorFill(rt, &r, 0);
    // ColorFill names its surface, but Clear works on the current render target, so rt has to be
    // bound first. Its rectangle covers pixels 6 and 7 of row 0, which leaves pixel 5 white.
    kit.UseTarget(rt);
    gpu::IntRect c{6, 0, 8, 1};
    kit.device->Clear(1, &c, gpu::CLEAR_TARGET, 0x11223344u, 0, 0);
    auto out = kit.Read(rt);
    EXPECT_EQ(out[2 * 8 + 2], 0u);
    EXPECT_EQ(out[4 * 8 + 3], 0u);
    EXPECT_EQ(out[5 * 8 + 3], 0xFFFFFFFFu);
    EXPECT_EQ(out[7], 0x11223344u);
    EXPECT_EQ(out[5], 0xFFFFFFFFu);
    kit.UseTarget(kit.backBuffer);
    rt->Release();
}

TEST(SoftResources, TexturesAreCheckedAgainstCapsAndFormats)
{
    DeviceKit kit(8, 8);
    gpu::Texture* t = nullptr;
    EXPECT_EQ(kit.device->CreateTexture(8192, 8, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, &t),
              gpu::kErrInvalidCall);
    // A refused creation leaves the output pointer null, so there is nothing to release.
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(kit.device->CreateTexture(8, 8, 1, 0, gpu::Format::R5G6B5, gpu::Pool::Managed, &t), gpu::kErrInvalidCall);
    // A render target can't live in the managed pool, even in a format that render targets
    // otherwise accept.
    EXPECT_EQ(kit.device->CreateTexture(8, 8, 1, gpu::USAGE_RENDERTARGET, gpu::Format::A8R8G8B8, gpu::Pool::Managed, &t),
              gpu::kErrInvalidCall);
    EXPECT_EQ(kit.device->CreateTexture(0, 8, 1, 0, gpu::Format::A8R8G8B8, gpu::Pool::Managed, &t), gpu::kErrInvalidCall);
}

TEST(SoftResources, LevelSurfaceKeepsItsTextureAliveAndSharesPixels)
{
    DeviceKit kit(8, 8);
    gpu::Texture* tex = kit.MakeTexture(2, 2, {1, 2, 3, 4}, gpu::USAGE_RENDERTARGET);
    gpu::Surface* level = nullptr;
    tex->GetSurfaceLevel(0, &level);
    // One reference is the test's own and the other belongs to the level surface.
    EXPECT_EQ(tex->RefCount(), 2u);
    EXPECT_EQ(tex->Release(), 1u); // the surface still holds it
    kit.device->ColorFill(level, nullptr, 0xFF00FF00u);
    EXPECT_EQ(kit.Read(level), std::vector<uint32_t>(4, 0xFF00FF00u));
    // Setting a texture or a render target holds a reference of its own.
    EXPECT_EQ(kit.device->SetRenderTarget(0, level), gpu::kOk);
    // The test and the device now hold one reference each. Binding the back buffer drops the
    // device's, so the final Release reaches 0.
    EXPECT_EQ(level->RefCount(), 2u);
    kit.UseTarget(kit.backBuffer);
    EXPECT_EQ(level->RefCount(), 1u);
    EXPECT_EQ(level->Release(), 0u);
}

TEST(SoftResources, LocksAreExclusiveAndChecked)
{
    DeviceKit kit(8, 8);
    gpu::Texture* tex = kit.MakeTexture(4, 4, Pattern(4, 4));
    gpu::LockedRect a, b;
    gpu::IntRect sub{1, 2, 3, 4}, bad{0, 0, 5, 1};
    ASSERT_EQ(tex->LockRect(0, &a, &sub, 0), gpu::kOk);
    // The pitch is that of the full row, 4 pixels * 4 bytes = 16, and not the 8 bytes of the
    // locked part. Code that walks a partial lock must step by it.
    EXPECT_EQ(a.pitch, 16);
    EXPECT_EQ(tex->LockRect(0, &b, nullptr, 0), gpu::kErrInvalidCall);
    EXPECT_EQ(tex->UnlockRect(0), gpu::kOk);
    EXPECT_EQ(tex->UnlockRect(0), gpu::kErrInvalidCall);
    // The earlier lock has been undone by now, so the refusal is due to the rectangle: its right
    // edge of 5 exceeds the width of 4.
    EXPECT_EQ(tex->LockRect(0, &b, &bad, 0), gpu::kErrInvalidCall);
    tex->Release();
}

TEST(SoftResources, PresentShowsTheBackBufferAndReportsLoss)
{
    auto config = gpu::soft::AdapterConfig::ForDesktop(1280, 720);
    // Set before the kit creates its device: one present succeeds and the following ones report
    // the loss.
    config.faults->presentsBeforeLoss = 1;
    DeviceKit kit(4, 2, config);
    kit.Fill(kit.backBuffer, 0xFF123456u);
    EXPECT_EQ(kit.device->Present(), gpu::kOk);
    EXPECT_EQ(kit.window.FramesShown(), 1);
    EXPECT_EQ(kit.window.Frame(), std::vector<uint32_t>(8, 0xFF123456u));
    EXPECT_EQ(kit.device->Present(), gpu::kErrDeviceLost);
    // The loss persists on a second try, and neither failed call adds a frame to the window.
    EXPECT_EQ(kit.device->Present(), gpu::kErrDeviceLost);
    EXPECT_EQ(kit.window.FramesShown(), 1);
}

TEST(SoftAdapter, ReportsWhatItIsConfiguredWith)
{
    auto config = gpu::soft::AdapterConfig::ForDesktop(1680, 1050, 75);
    // Replacing the lists leaves one display format and one surface format, so the adapter must
    // refuse X8R8G8B8 and A8R8G8B8. An unknown adapter index is a different error, an invalid call
    // instead of not available.
    config.displayFormats = {gpu::Format::R5G6B5};
    config.surfaceFormats = {gpu::Format::A4R4G4B4};
    // Created with new but reference counted, so it ends with Release and not with delete.
    auto* adapter = new gpu::soft::SoftAdapter(config);
    EXPECT_EQ(adapter->CheckDeviceType(0, gpu::Format::X8R8G8B8, gpu::Format::X8R8G8B8, true), gpu::kErrNotAvailable);
    EXPECT_EQ(adapter->CheckDeviceType(0, gpu::Format::R5G6B5, gpu::Format::R5G6B5, true), gpu::kOk);
    EXPECT_EQ(adapter->CheckDeviceFormat(0, gpu::Format::R5G6B5, 0, gpu::ResourceType::Surface, gpu::Format::A8R8G8B8),
              gpu::kErrNotAvailable);
    EXPECT_EQ(adapter->CheckDeviceFormat(0, gpu::Format::R5G6B5, 0, gpu::ResourceType::Surface, gpu::Format::A4R4G4B4),
              gpu::kOk);
    EXPECT_EQ(adapter->CheckDeviceType(1, gpu::Format::R5G6B5, gpu::Format::R5G6B5, true), gpu::kErrInvalidCall);
    int n = adapter->GetAdapterModeCount(0, gpu::Format::R5G6B5);
    ASSERT_GT(n, 0);
    gpu::DisplayMode last;
    // Mode indices run from 0 to n - 1. The last one is the configured desktop mode, and index n
    // is already invalid.
    EXPECT_EQ(adapter->EnumAdapterModes(0, gpu::Format::R5G6B5, n - 1, &last), gpu::kOk);
    EXPECT_EQ(last.width, 1680);
    EXPECT_EQ(last.refreshRate, 75);
    EXPECT_EQ(adapter->EnumAdapterModes(0, gpu::Format::R5G6B5, n, &last), gpu::kErrInvalidCall);
    // Config() gives access to the adapter's live settings, so this takes effect although the
    // adapter already exists.
    adapter->Config().createDeviceFails = true;
    // A non-null marker that is never dereferenced. With nullptr as the start value, the check
    // below could not tell whether a failed CreateDevice clears its output.
    gpu::Device* device = reinterpret_cast<gpu::Device*>(1);
    gpu::PresentParameters pp;
    pp.backBufferWidth = 4;
    pp.backBufferHeight = 4;
    pp.backBufferFormat = gpu::Format::R5G6B5;
    EXPECT_TRUE(gpu::Failed(adapter->CreateDevice(0, nullptr, 0, pp, &device)));
    EXPECT_EQ(device, nullptr);
    adapter->Release();
}

TEST(SoftResources, SixteenBitTargetsStoreConvertedPixels)
{
    DeviceKit kit(4, 4);
    gpu::Surface* rt = nullptr;
    // The fourth argument makes the target lockable, which the direct look at its 16-bit pixels
    // below depends on.
    ASSERT_EQ(kit.device->CreateRenderTarget(2, 1, gpu::Format::A4R4G4B4, true, &rt), gpu::kOk);
    kit.UseTarget(rt);
    kit.NoBlend();
    kit.Quad(-0.5f, -0.5f, 1.5f, 0.5f, 0x80FF8040u);
    gpu::LockedRect lr;
    ASSERT_EQ(rt->LockRect(&lr, nullptr, gpu::LOCK_READONLY), gpu::kOk);
    // Four bits remain per channel, in the order alpha, red, green, blue: 0x80 becomes 8, 0xFF
    // becomes F, 0x80 becomes 8 and 0x40 becomes 4.
    EXPECT_EQ(static_cast<uint16_t*>(lr.bits)[0], 0x8F84);
    rt->UnlockRect();
    kit.UseTarget(kit.backBuffer);
    rt->Release();
}

} // namespace
