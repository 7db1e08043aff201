/*
 * Sets up a software device on a memory window so that tests can draw in pixel coordinates and
 * read the result back. The constructor creates the adapter, the device and the back buffer, then
 * opens a scene that stays open until the destructor. Drawing goes to the target chosen last
 * through UseTarget, with the blend state set last. Read copies a surface into plain memory for
 * comparison.
 */
#include "support/gpu/DeviceKit.h"

#include <cstring>
#include <stdexcept>

namespace testkit {

gpu::Matrix PixelProjection(int width, int height)
{
    // Maps pixel x, y at z = 0 straight to normalised device coordinates (row vectors).
    gpu::Matrix m{};
    // With an 800 x 600 target, x = 0 gives -1 and x = 800 gives 1; y = 0 gives 1 and y = 600
    // gives -1, since pixel rows count downwards.
    m.m[0] = 2.0f / width;
    m.m[5] = -2.0f / height;
    m.m[10] = 1.0f;
    m.m[12] = -1.0f;
    m.m[13] = 1.0f;
    m.m[15] = 1.0f;
    return m;
}

// Throws when the device cannot be created. The vertex format set here must match the layout of
// Vertex, because the draw calls pass raw Vertex arrays.
DeviceKit::DeviceKit(int w, int h, gpu::soft::AdapterConfig config) : window(w, h), width(w), height(h)
{
    adapter = new gpu::soft::SoftAdapter(std::move(config));
    gpu::PresentParameters pp;
    pp.backBufferWidth = w;
    pp.backBufferHeight = h;
    pp.backBufferFormat = gpu::Format::X8R8G8B8;
    pp.deviceWindow = &window;
    if (gpu::Failed(adapter->CreateDevice(0, &window, gpu::CREATE_MULTITHREADED, pp, &device)))
        throw std::runtime_error("CreateDevice failed");
    device->GetBackBuffer(0, 0, &backBuffer);
    device->SetRenderState(gpu::RenderState::Lighting, 0);
    device->SetRenderState(gpu::RenderState::CullMode, gpu::CULL_NONE);
    device->SetFVF(gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1);
    // Clamping keeps linear filtering at a texture's border from blending in texels of the
    // opposite edge.
    for (int s = 0; s < 2; ++s) {
        device->SetSamplerState(s, gpu::SamplerState::MinFilter, gpu::TEXF_LINEAR);
        device->SetSamplerState(s, gpu::SamplerState::MagFilter, gpu::TEXF_LINEAR);
        device->SetSamplerState(s, gpu::SamplerState::AddressU, gpu::TADDRESS_CLAMP);
        device->SetSamplerState(s, gpu::SamplerState::AddressV, gpu::TADDRESS_CLAMP);
    }
    device->SetTextureStageState(0, gpu::TextureStageState::AlphaOp, gpu::TOP_MODULATE);
    UseTarget(backBuffer);
    device->BeginScene();
}

DeviceKit::~DeviceKit()
{
    // Ends the scene opened by the constructor, then releases in the reverse order of creation.
    device->EndScene();
    backBuffer->Release();
    device->Release();
    adapter->Release();
}

// The projection depends on the target's size, so it is rebuilt on each switch. A target set
// directly on the device would keep the old scale and put pixels in the wrong place.
void DeviceKit::UseTarget(gpu::Surface* target)
{
    device->SetRenderTarget(0, target);
    gpu::SurfaceDesc d;
    target->GetDesc(&d);
    device->SetTransform(gpu::TransformType::Projection, PixelProjection(d.width, d.height));
}

// Stays in force for all later draws until the next call or NoBlend.
void DeviceKit::BlendMode(uint32_t src, uint32_t dst, uint32_t op)
{
    device->SetRenderState(gpu::RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(gpu::RenderState::SrcBlend, src);
    device->SetRenderState(gpu::RenderState::DestBlend, dst);
    device->SetRenderState(gpu::RenderState::BlendOp, op);
}

void DeviceKit::NoBlend()
{
    device->SetRenderState(gpu::RenderState::AlphaBlendEnable, 0);
}

// pixels must hold at least w * h values, row by row without gaps. A nonzero usage selects the
// default pool, otherwise the managed one. The kit keeps no pointer to the texture, so releasing
// it is up to the caller.
gpu::Texture* DeviceKit::MakeTexture(int w, int h, const std::vector<uint32_t>& pixels, unsigned usage)
{
    gpu::Texture* t = nullptr;
    if (gpu::Failed(device->CreateTexture(w, h, 1, usage, gpu::Format::A8R8G8B8,
                                          usage ? gpu::Pool::Default : gpu::Pool::Managed, &t)))
        throw std::runtime_error("CreateTexture failed");
    gpu::LockedRect lr;
    t->LockRect(0, &lr, nullptr, 0);
    // Copied row by row because the pitch, the distance in bytes between rows, may be larger than
    // w * 4.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch, pixels.data() + y * w, size_t(w) * 4);
    t->UnlockRect(0);
    return t;
}

void DeviceKit::Fill(gpu::Surface* surface, uint32_t color)
{
    device->ColorFill(surface, nullptr, color);
}

// The surface is first copied into a system memory surface of the same size and format, which can
// be locked for reading. In the result, pixel (x, y) is at y * width + x, with the row padding
// removed.
std::vector<uint32_t> DeviceKit::Read(gpu::Surface* surface)
{
    gpu::SurfaceDesc d;
    surface->GetDesc(&d);
    gpu::Surface* copy = nullptr;
    device->CreateOffscreenPlainSurface(d.width, d.height, d.format, gpu::Pool::SystemMem, &copy);
    if (gpu::Failed(device->GetRenderTargetData(surface, copy)))
        throw std::runtime_error("GetRenderTargetData failed");
    gpu::LockedRect lr;
    copy->LockRect(&lr, nullptr, gpu::LOCK_READONLY);
    std::vector<uint32_t> out(size_t(d.width) * d.height);
    for (int y = 0; y < d.height; ++y)
        std::memcpy(out.data() + size_t(y) * d.width, static_cast<uint8_t*>(lr.bits) + y * lr.pitch,
                    size_t(d.width) * 4);
    copy->UnlockRect();
    copy->Release();
    return out;
}

void DeviceKit::Quad(float x0, float y0, float x1, float y1, uint32_t color, float u0, float v0, float u1, float v1)
{
    // The order top-left, bottom-left, top-right, bottom-right lets a strip of two triangles cover
    // the rectangle, the middle two corners being shared.
    Vertex v[4] = {{x0, y0, 0, color, u0, v0}, {x0, y1, 0, color, u0, v1}, {x1, y0, 0, color, u1, v0},
                   {x1, y1, 0, color, u1, v1}};
    device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleStrip, 2, v, sizeof(Vertex));
}

void DeviceKit::Triangles(const std::vector<Vertex>& list)
{
    // Each three vertices form one triangle; the division drops an incomplete rest, so 7 vertices
    // draw 2 triangles.
    device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, int(list.size() / 3), list.data(), sizeof(Vertex));
}

} // namespace testkit
