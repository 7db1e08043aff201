/*
 * Turns calls on an adapter or device into entries of a shared log while the wrapped object does
 * the real work. A method formats its name and arguments as text, calls the inner object, and
 * hands text and result to Note, or to NoteDraw for draws, which append a Call and return the
 * result unchanged. An entry is therefore added after the inner call has returned. CreateDevice
 * wraps the new device and gives it the adapter's own log, so calls on both stand in one sequence.
 * CallLog and Call then answer questions about that sequence by text, by name or by vertex field.
 */
#include "platform/gpu/record/RecordingDevice.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace gpu::record {
namespace {

std::string Str(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Str(const char* format, ...)
{
    // The result is cut at 255 characters, since vsnprintf never writes past the buffer. Texts
    // whose length depends on the arguments, such as matrices, rectangle lists and shader
    // constants, are therefore joined from several short pieces.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Takes what stands before the first parenthesis, so "SetFVF(0x10)" gives "SetFVF". A text without
// a parenthesis is returned whole, because find then yields npos.
std::string NameOf(const std::string& text)
{
    return text.substr(0, text.find('('));
}

// Number of indices, or of vertices in a draw without indices, that a primitive count uses. Four
// primitives take 12 in a triangle list, 5 in a line strip and 6 in a triangle strip or fan, the
// two types that reach the default case.
int IndexCount(PrimitiveType type, int primitives)
{
    switch (type) {
    case PrimitiveType::TriangleList: return primitives * 3;
    case PrimitiveType::LineStrip: return primitives + 1;
    default: return primitives + 2;
    }
}

// Keeps addresses out of the log: a text tells only whether an object was passed, so it does not
// differ between runs because of where objects were allocated.
std::string Ptr(const void* p)
{
    return p ? "obj" : "null";
}

Result Append(CallLog& log, std::string text, Result r)
{
    Call c;
    // The name has to be taken before the next line moves the text away.
    c.name = NameOf(text);
    c.text = std::move(text);
    c.result = r;
    log.calls.push_back(std::move(c));
    return r;
}

} // namespace

// Reads at byte v * stride + index * 4 of the recorded copy: with a stride of 20, field 3 of
// vertex 2 starts at byte 52. The caller keeps v below VertexCount() and the four bytes within the
// vertex; a call recorded without vertex data has nothing to read.
float Call::VertexFloat(int v, int index) const
{
    float f = 0.0f;
    // Copying the bytes avoids reading a float through a pointer into a byte array, which need not
    // be aligned for it.
    std::memcpy(&f, vertices.data() + static_cast<size_t>(v) * stride + static_cast<size_t>(index) * 4, 4);
    return f;
}

// Same position as VertexFloat, but the four bytes come back as an unchanged bit pattern, for
// fields that do not hold a float.
uint32_t Call::VertexWord(int v, int index) const
{
    uint32_t w = 0;
    std::memcpy(&w, vertices.data() + static_cast<size_t>(v) * stride + static_cast<size_t>(index) * 4, 4);
    return w;
}

std::vector<std::string> CallLog::Texts() const
{
    std::vector<std::string> out;
    for (const Call& c : calls)
        out.push_back(c.text);
    return out;
}

// The name must match exactly and without the parenthesis; the texts keep the order in which the
// calls were logged.
std::vector<std::string> CallLog::Texts(const std::string& name) const
{
    std::vector<std::string> out;
    for (const Call& c : calls)
        if (c.name == name)
            out.push_back(c.text);
    return out;
}

int CallLog::Count(const std::string& name) const
{
    int n = 0;
    for (const Call& c : calls)
        n += c.name == name;
    return n;
}

// Searches from the newest entry back and returns null when no call has the name. The pointer
// leads into the calls vector, so it is good only until the next call is recorded or the log is
// cleared.
const Call* CallLog::Last(const std::string& name) const
{
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
        if (it->name == name)
            return &*it;
    return nullptr;
}

const char* RenderStateName(RenderState s)
{
    // The enum's numeric value is the position in this table, so the names have to stand in the
    // order of the enumerators. A value outside the table gives "?". The sampler and stage tables
    // below work the same way.
    static const char* const names[] = {"ZEnable", "ZWriteEnable", "AlphaBlendEnable", "SeparateAlphaBlendEnable",
                                        "SrcBlend", "DestBlend", "BlendOp", "SrcBlendAlpha", "DestBlendAlpha",
                                        "BlendOpAlpha", "CullMode", "ScissorTestEnable", "DitherEnable",
                                        "SpecularEnable", "Lighting", "AntialiasedLineEnable"};
    int i = static_cast<int>(s);
    return i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : "?";
}

const char* SamplerStateName(SamplerState s)
{
    static const char* const names[] = {"AddressU", "AddressV", "MagFilter", "MinFilter", "MipFilter"};
    int i = static_cast<int>(s);
    return i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : "?";
}

const char* StageStateName(TextureStageState s)
{
    static const char* const names[] = {"ColorOp", "ColorArg1", "ColorArg2", "AlphaOp", "AlphaArg1", "AlphaArg2"};
    int i = static_cast<int>(s);
    return i >= 0 && i < static_cast<int>(std::size(names)) ? names[i] : "?";
}

const char* PrimitiveName(PrimitiveType t)
{
    switch (t) {
    case PrimitiveType::LineStrip: return "LineStrip";
    case PrimitiveType::TriangleList: return "TriangleList";
    case PrimitiveType::TriangleStrip: return "TriangleStrip";
    case PrimitiveType::TriangleFan: return "TriangleFan";
    }
    // Reached for a value that is none of the enumerators above. With no default case in the
    // switch, compilers can warn when an enumerator is not handled.
    return "?";
}

// ---- adapter ----

RecordingAdapter::RecordingAdapter(Adapter* inner, std::shared_ptr<CallLog> log) : mInner(inner), mLog(std::move(log))
{
    // The wrapper holds its own reference for as long as it lives; the caller keeps the one it had
    // and still has to release it.
    mInner->AddRef();
}

RecordingAdapter::~RecordingAdapter()
{
    mInner->Release();
}

Result RecordingAdapter::Note(std::string text, Result r)
{
    return Append(*mLog, std::move(text), r);
}

int RecordingAdapter::GetAdapterCount()
{
    int n = mInner->GetAdapterCount();
    // The count is stored in the entry's result field, where other calls have their status code.
    Note("GetAdapterCount()", n);
    return n;
}

Result RecordingAdapter::CheckDeviceType(int adapter, Format display, Format back, bool windowed)
{
    // The inner call is an argument of Note, so it has finished before the entry is appended. The
    // recording methods below rely on this too.
    return Note(Str("CheckDeviceType(%d,%d,%d,%d)", adapter, int(display), int(back), int(windowed)),
                mInner->CheckDeviceType(adapter, display, back, windowed));
}

Result RecordingAdapter::CheckDeviceFormat(int adapter, Format adapterFormat, unsigned usage, ResourceType type,
                                           Format format)
{
    return Note(Str("CheckDeviceFormat(%d,%d,%u,%d,%d)", adapter, int(adapterFormat), usage, int(type), int(format)),
                mInner->CheckDeviceFormat(adapter, adapterFormat, usage, type, format));
}

Result RecordingAdapter::GetAdapterDisplayMode(int adapter, DisplayMode* mode)
{
    return Note(Str("GetAdapterDisplayMode(%d)", adapter), mInner->GetAdapterDisplayMode(adapter, mode));
}

int RecordingAdapter::GetAdapterModeCount(int adapter, Format format)
{
    int n = mInner->GetAdapterModeCount(adapter, format);
    Note(Str("GetAdapterModeCount(%d,%d)", adapter, int(format)), n);
    return n;
}

Result RecordingAdapter::EnumAdapterModes(int adapter, Format format, int index, DisplayMode* mode)
{
    return Note(Str("EnumAdapterModes(%d,%d,%d)", adapter, int(format), index),
                mInner->EnumAdapterModes(adapter, format, index, mode));
}

Result RecordingAdapter::GetDeviceCaps(int adapter, Caps* caps)
{
    return Note(Str("GetDeviceCaps(%d)", adapter), mInner->GetDeviceCaps(adapter, caps));
}

Result RecordingAdapter::CreateDevice(int adapter, Window* window, unsigned flags, const PresentParameters& p,
                                      Device** device)
{
    // The inner device is received in a local variable, so that the caller gets the wrapper and
    // not the bare device, whose calls would bypass the log.
    Device* inner = nullptr;
    Result r = mInner->CreateDevice(adapter, window, flags, p, &inner);
    Note(Str("CreateDevice(%d,0x%x,%dx%d,%d,%s)", adapter, flags, p.backBufferWidth, p.backBufferHeight,
             int(p.backBufferFormat), p.windowed ? "windowed" : "fullscreen"),
         r);
    if (!device)
        return kErrInvalidCall;
    *device = nullptr;
    if (inner) {
        *device = new RecordingDevice(inner, mLog);
        // The wrapper took its own reference in its constructor, so the one from creation is given
        // back here and the wrapper is left holding the device. Releasing before wrapping could
        // destroy the device too early.
        inner->Release();
    }
    return r;
}

// Returns no result and adds no entry, so these queries do not show up in the log.
void RecordingAdapter::GetDesktopSize(int* width, int* height)
{
    mInner->GetDesktopSize(width, height);
}

// ---- device ----

RecordingDevice::RecordingDevice(Device* inner, std::shared_ptr<CallLog> log) : mInner(inner), mLog(std::move(log))
{
    // Keeps the wrapped device alive until the destructor gives this reference back.
    mInner->AddRef();
}

RecordingDevice::~RecordingDevice()
{
    mInner->Release();
}

Result RecordingDevice::Note(std::string text, Result r)
{
    return Append(*mLog, std::move(text), r);
}

// Like Append, but also stores the geometry. The data is copied because the caller's arrays need
// to exist only during the draw, while the log is read later. Four vertices with a stride of 20
// give 80 bytes.
Result RecordingDevice::NoteDraw(std::string text, Result r, PrimitiveType type, int primitiveCount,
                                 const void* vertices, int vertexCount, int stride, const uint16_t* indices,
                                 int indexCount)
{
    Call c;
    c.name = NameOf(text);
    c.text = std::move(text);
    c.result = r;
    c.primitive = type;
    c.primitiveCount = primitiveCount;
    c.stride = stride;
    // Null data or a count or stride of zero or less leaves the vertex list empty, yet the call is
    // still logged with its text and result.
    if (vertices && vertexCount > 0 && stride > 0) {
        const auto* b = static_cast<const uint8_t*>(vertices);
        c.vertices.assign(b, b + static_cast<size_t>(vertexCount) * static_cast<size_t>(stride));
    }
    if (indices && indexCount > 0)
        c.indices.assign(indices, indices + indexCount);
    mLog->calls.push_back(std::move(c));
    return r;
}

Result RecordingDevice::SetRenderState(RenderState state, uint32_t value)
{
    return Note(Str("SetRenderState(%s,%u)", RenderStateName(state), value), mInner->SetRenderState(state, value));
}

Result RecordingDevice::SetSamplerState(int sampler, SamplerState state, uint32_t value)
{
    return Note(Str("SetSamplerState(%d,%s,%u)", sampler, SamplerStateName(state), value),
                mInner->SetSamplerState(sampler, state, value));
}

Result RecordingDevice::SetTextureStageState(int stage, TextureStageState state, uint32_t value)
{
    return Note(Str("SetTextureStageState(%d,%s,%u)", stage, StageStateName(state), value),
                mInner->SetTextureStageState(stage, state, value));
}

Result RecordingDevice::SetTexture(int stage, Texture* texture)
{
    return Note(Str("SetTexture(%d,%s)", stage, Ptr(texture).c_str()), mInner->SetTexture(stage, texture));
}

Result RecordingDevice::SetFVF(unsigned fvf)
{
    return Note(Str("SetFVF(0x%x)", fvf), mInner->SetFVF(fvf));
}

Result RecordingDevice::SetTransform(TransformType type, const Matrix& m)
{
    // Indexed by the transform type without a range check, so a new type needs its name added here
    // in enumerator order.
    static const char* const names[] = {"World", "View", "Projection"};
    std::string text = Str("SetTransform(%s", names[static_cast<int>(type)]);
    // %g keeps six significant digits, so two matrices that differ by less than that produce the
    // same text.
    for (float f : m.m)
        text += Str(",%g", double(f));
    text += ")";
    return Note(text, mInner->SetTransform(type, m));
}

Result RecordingDevice::SetViewport(const Viewport& v)
{
    return Note(Str("SetViewport(%d,%d,%d,%d,%g,%g)", v.x, v.y, v.width, v.height, double(v.minZ), double(v.maxZ)),
                mInner->SetViewport(v));
}

Result RecordingDevice::SetScissorRect(const IntRect& r)
{
    return Note(Str("SetScissorRect(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom), mInner->SetScissorRect(r));
}

Result RecordingDevice::SetRenderTarget(int index, Surface* surface)
{
    return Note(Str("SetRenderTarget(%d,%s)", index, Ptr(surface).c_str()), mInner->SetRenderTarget(index, surface));
}

Result RecordingDevice::BeginScene()
{
    return Note("BeginScene()", mInner->BeginScene());
}

Result RecordingDevice::EndScene()
{
    return Note("EndScene()", mInner->EndScene());
}

Result RecordingDevice::Clear(int count, const IntRect* rects, unsigned flags, uint32_t color, float z, unsigned stencil)
{
    std::string text = Str("Clear(%d", count);
    // Without rectangles the count is still logged, but no brackets follow. One rectangle could
    // give "Clear(1,[0,0,64,32],0x1,0xff000000,1,0)", the color being padded to eight hex digits.
    for (int i = 0; rects && i < count; ++i)
        text += Str(",[%d,%d,%d,%d]", rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
    text += Str(",0x%x,0x%08x,%g,%u)", flags, color, double(z), stencil);
    return Note(text, mInner->Clear(count, rects, flags, color, z, stencil));
}

Result RecordingDevice::Present()
{
    return Note("Present()", mInner->Present());
}

Result RecordingDevice::DrawPrimitiveUP(PrimitiveType type, int primitiveCount, const void* vertices, int stride)
{
    // Draws first, because NoteDraw stores the result along with the geometry.
    Result r = mInner->DrawPrimitiveUP(type, primitiveCount, vertices, stride);
    // Without indices each index position is a vertex of its own, so IndexCount gives the number
    // of vertices to copy: two triangles of a list copy six.
    return NoteDraw(Str("DrawPrimitiveUP(%s,%d,%d)", PrimitiveName(type), primitiveCount, stride), r, type,
                    primitiveCount, vertices, IndexCount(type, primitiveCount), stride, nullptr, 0);
}

Result RecordingDevice::DrawIndexedPrimitiveUP(PrimitiveType type, int minVertexIndex, int vertexCount,
                                               int primitiveCount, const uint16_t* indices, const void* vertices,
                                               int stride)
{
    Result r = mInner->DrawIndexedPrimitiveUP(type, minVertexIndex, vertexCount, primitiveCount, indices, vertices,
                                              stride);
    // Vertices are copied from the start of the array and not from minVertexIndex, so that the
    // recorded indices address the recorded vertices directly. A minimum of 4 and a count of 8
    // copy 12 vertices, and index 4 still means vertex 4.
    return NoteDraw(Str("DrawIndexedPrimitiveUP(%s,%d,%d,%d,%d)", PrimitiveName(type), minVertexIndex, vertexCount,
                        primitiveCount, stride),
                    r, type, primitiveCount, vertices, minVertexIndex + vertexCount, stride, indices,
                    IndexCount(type, primitiveCount));
}

Result RecordingDevice::GetBackBuffer(int swapChain, int index, Surface** surface)
{
    return Note(Str("GetBackBuffer(%d,%d)", swapChain, index), mInner->GetBackBuffer(swapChain, index, surface));
}

Result RecordingDevice::CreateRenderTarget(int width, int height, Format format, bool lockable, Surface** surface)
{
    return Note(Str("CreateRenderTarget(%d,%d,%d,%d)", width, height, int(format), int(lockable)),
                mInner->CreateRenderTarget(width, height, format, lockable, surface));
}

Result RecordingDevice::CreateTexture(int width, int height, int levels, unsigned usage, Format format, Pool pool,
                                      Texture** texture)
{
    return Note(Str("CreateTexture(%d,%d,%d,%u,%d,%d)", width, height, levels, usage, int(format), int(pool)),
                mInner->CreateTexture(width, height, levels, usage, format, pool, texture));
}

Result RecordingDevice::CreateOffscreenPlainSurface(int width, int height, Format format, Pool pool, Surface** surface)
{
    return Note(Str("CreateOffscreenPlainSurface(%d,%d,%d,%d)", width, height, int(format), int(pool)),
                mInner->CreateOffscreenPlainSurface(width, height, format, pool, surface));
}

Result RecordingDevice::UpdateSurface(Surface* source, const IntRect* sourceRect, Surface* dest,
                                      const IntPoint* destPoint)
{
    // Neither the surfaces nor the rectangle and point enter the text, so the log shows that an
    // update took place but not which area it covered.
    return Note("UpdateSurface()", mInner->UpdateSurface(source, sourceRect, dest, destPoint));
}

Result RecordingDevice::GetRenderTargetData(Surface* renderTarget, Surface* dest)
{
    return Note("GetRenderTargetData()", mInner->GetRenderTargetData(renderTarget, dest));
}

Result RecordingDevice::StretchRect(Surface* source, const IntRect* sr, Surface* dest, const IntRect* dr,
                                    TextureFilter filter)
{
    std::string text = "StretchRect(";
    // A missing rectangle is written as "null", which keeps it apart from an explicit one that
    // covers the same area.
    text += sr ? Str("[%d,%d,%d,%d]", sr->left, sr->top, sr->right, sr->bottom) : "null";
    text += dr ? Str(",[%d,%d,%d,%d]", dr->left, dr->top, dr->right, dr->bottom) : ",null";
    text += Str(",%u)", filter);
    return Note(text, mInner->StretchRect(source, sr, dest, dr, filter));
}

Result RecordingDevice::ColorFill(Surface* surface, const IntRect* rect, uint32_t color)
{
    std::string text = "ColorFill(";
    text += rect ? Str("[%d,%d,%d,%d]", rect->left, rect->top, rect->right, rect->bottom) : "null";
    text += Str(",0x%08x)", color);
    return Note(text, mInner->ColorFill(surface, rect, color));
}

Result RecordingDevice::CreatePixelShader(std::shared_ptr<const ShaderCode> code, PixelShader** shader)
{
    // The code is moved on to the inner device and leaves no trace in the text; entries for
    // different shaders look alike.
    return Note("CreatePixelShader()", mInner->CreatePixelShader(std::move(code), shader));
}

Result RecordingDevice::CreateVertexShader(std::shared_ptr<const ShaderCode> code, VertexShader** shader)
{
    return Note("CreateVertexShader()", mInner->CreateVertexShader(std::move(code), shader));
}

Result RecordingDevice::SetPixelShader(PixelShader* shader)
{
    // The temporary string behind c_str() lives until the whole statement ends, so Str can still
    // read it.
    return Note(Str("SetPixelShader(%s)", Ptr(shader).c_str()), mInner->SetPixelShader(shader));
}

Result RecordingDevice::SetVertexShader(VertexShader* shader)
{
    return Note(Str("SetVertexShader(%s)", Ptr(shader).c_str()), mInner->SetVertexShader(shader));
}

Result RecordingDevice::SetPixelShaderConstantF(int start, const float* data, int count)
{
    std::string text = Str("SetPixelShaderConstantF(%d,%d", start, count);
    // A register holds four floats, hence 4 * count values. Start 3 and count 1 with 1, 0, 0, 1
    // give "SetPixelShaderConstantF(3,1,1,0,0,1)". Null data logs just the start and count.
    for (int i = 0; data && i < 4 * count; ++i)
        text += Str(",%g", double(data[i]));
    return Note(text + ")", mInner->SetPixelShaderConstantF(start, data, count));
}

Result RecordingDevice::SetVertexShaderConstantF(int start, const float* data, int count)
{
    // Unlike the pixel shader version, this logs no values, so uploads of different data to the
    // same registers have equal texts.
    return Note(Str("SetVertexShaderConstantF(%d,%d)", start, count),
                mInner->SetVertexShaderConstantF(start, data, count));
}

} // namespace gpu::record
