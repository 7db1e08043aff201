#pragma once
// Small helpers for tests that draw through the device layer directly.

#include "platform/gpu/Device.h"
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/soft/SoftAdapter.h"

#include <cstdint>
#include <vector>

namespace testkit {

struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct Vertex2 {
    float x, y, z;
    uint32_t color;
    float u, v, mu, mv;
};

// Pixel-space projection for a target of width x height (points at z = 0 land on their pixel).
gpu::Matrix PixelProjection(int width, int height);

// A software device with a back buffer of the given size, set up for pixel-space drawing
// (projection, identity world/view, plain vertex layout, lighting and culling off).
class DeviceKit {
public:
    DeviceKit(int width, int height, gpu::soft::AdapterConfig config = gpu::soft::AdapterConfig::ForDesktop(1920, 1080));
    ~DeviceKit();
    DeviceKit(const DeviceKit&) = delete;
    DeviceKit& operator=(const DeviceKit&) = delete;

    gpu::Device* device = nullptr;
    gpu::Adapter* adapter = nullptr;
    gpu::Surface* backBuffer = nullptr;
    gpu::MemoryWindow window;
    int width, height;

    void UseTarget(gpu::Surface* target); // render target, viewport and projection
    void BlendMode(uint32_t src, uint32_t dst, uint32_t op = gpu::BLENDOP_ADD);
    void NoBlend();
    // A texture of A8R8G8B8 filled from rows of pixels.
    gpu::Texture* MakeTexture(int w, int h, const std::vector<uint32_t>& pixels, unsigned usage = 0);
    void Fill(gpu::Surface* surface, uint32_t color);
    std::vector<uint32_t> Read(gpu::Surface* surface); // 32-bit surfaces
    std::vector<uint32_t> ReadBack() { return Read(backBuffer); }
    // Quad as a strip, top-left, bottom-left, top-right, bottom-right.
    void Quad(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
              float v1 = 1);
    void Triangles(const std::vector<Vertex>& list);
};

} // namespace testkit
