// The call-recording wrapper: what it writes down, and that it hands on calls and results.
#include "platform/gpu/MemoryWindow.h"
#include "platform/gpu/record/RecordingDevice.h"
#include "platform/gpu/soft/SoftAdapter.h"

#include <gtest/gtest.h>

namespace {

// Six 4-byte fields make the 24-byte stride seen in the logged draws. VertexFloat and VertexWord
// count in these fields: 0 is x, 3 is color.
struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

TEST(RecordingDevice, RecordsCallsWithTheirArgumentsAndForwardsResults)
{
    auto log = std::make_shared<gpu::record::CallLog>();
    auto config = gpu::soft::AdapterConfig::ForDesktop(1280, 720);
    auto* soft = new gpu::soft::SoftAdapter(config);
    auto* adapter = new gpu::record::RecordingAdapter(soft, log);
    // This gives up the test's own reference. The recorder goes on using the adapter, so it has to
    // hold one itself.
    soft->Release();
    gpu::MemoryWindow window(8, 8);
    gpu::PresentParameters pp;
    pp.backBufferWidth = 8;
    pp.backBufferHeight = 8;
    pp.backBufferFormat = gpu::Format::X8R8G8B8;
    pp.deviceWindow = &window;
    gpu::Device* device = nullptr;
    ASSERT_EQ(adapter->CreateDevice(0, &window, gpu::CREATE_MULTITHREADED, pp, &device), gpu::kOk);
    // The refusal comes from the software adapter, and the call is logged although it fails.
    EXPECT_EQ(adapter->CheckDeviceType(0, gpu::Format::A4R4G4B4, gpu::Format::A4R4G4B4, true), gpu::kErrNotAvailable);

    device->SetRenderState(gpu::RenderState::SrcBlend, gpu::BLEND_ONE);
    device->SetFVF(0x142);
    device->BeginScene();
    Vertex v[3] = {{0, 0, 0, 0xFF0000FFu, 0, 0}, {4, 0, 0, 0xFF0000FFu, 1, 0}, {0, 4, 0, 0xFF0000FFu, 0, 1}};
    EXPECT_EQ(device->DrawPrimitiveUP(gpu::PrimitiveType::TriangleList, 1, v, sizeof(Vertex)), gpu::kOk);
    gpu::IntRect r{1, 2, 3, 4};
    // The clear follows the draw, so it replaces whatever the triangle left inside the rectangle.
    device->Clear(1, &r, gpu::CLEAR_TARGET, 0xFF00FF00u, 0, 0);
    device->EndScene();
    // The scene is already closed, so this second call is refused.
    EXPECT_EQ(device->EndScene(), gpu::kErrInvalidCall); // the wrapped device's answer
    device->Present();

    // The log keeps call order and includes refused calls. Formats appear as numbers, here 22 for
    // X8R8G8B8 and 26 for A4R4G4B4, and a draw ends with its vertex stride.
    EXPECT_EQ(log->Texts(), (std::vector<std::string>{
                                "CreateDevice(0,0x4,8x8,22,windowed)", "CheckDeviceType(0,26,26,1)",
                                "SetRenderState(SrcBlend,2)", "SetFVF(0x142)", "BeginScene()",
                                "DrawPrimitiveUP(TriangleList,1,24)", "Clear(1,[1,2,3,4],0x1,0xff00ff00,0,0)",
                                "EndScene()", "EndScene()", "Present()"}));
    const gpu::record::Call* draw = log->Last("DrawPrimitiveUP");
    ASSERT_NE(draw, nullptr);
    ASSERT_EQ(draw->VertexCount(), 3);
    // Vertex 1, field 0 is the x of the second corner, 4. The next line reads the colour of the
    // third.
    EXPECT_EQ(draw->VertexFloat(1, 0), 4.0f);
    EXPECT_EQ(draw->VertexWord(2, 3), 0xFF0000FFu);
    // Last returns the newest match, so this is the refused EndScene and not the successful one
    // before it.
    EXPECT_EQ(log->Last("EndScene")->result, gpu::kErrInvalidCall);
    // The pixels are real: the presented frame shows the clear.
    EXPECT_EQ(window.Frame()[2 * 8 + 1], 0xFF00FF00u);
    EXPECT_EQ(log->Count("EndScene"), 2);
    device->Release();
    adapter->Release();
}

TEST(RecordingDevice, IndexedDrawsKeepTheirIndices)
{
    auto log = std::make_shared<gpu::record::CallLog>();
    auto* soft = new gpu::soft::SoftAdapter(gpu::soft::AdapterConfig::ForDesktop(1280, 720));
    auto* adapter = new gpu::record::RecordingAdapter(soft, log);
    soft->Release();
    gpu::PresentParameters pp;
    pp.backBufferWidth = 4;
    pp.backBufferHeight = 4;
    pp.backBufferFormat = gpu::Format::X8R8G8B8;
    gpu::Device* device = nullptr;
    ASSERT_EQ(adapter->CreateDevice(0, nullptr, 0, pp, &device), gpu::kOk);
    device->SetFVF(0x142);
    device->BeginScene();
    // The vertices can stay zero because only the recorded call is checked, not the picture.
    Vertex v[4] = {};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    device->DrawIndexedPrimitiveUP(gpu::PrimitiveType::TriangleList, 0, 4, 2, idx, v, sizeof(Vertex));
    const gpu::record::Call* draw = log->Last("DrawIndexedPrimitiveUP");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->text, "DrawIndexedPrimitiveUP(TriangleList,0,4,2,24)");
    // Two triangles use 2 * 3 = 6 indices, and the record has to hold all of them in order.
    EXPECT_EQ(draw->indices, std::vector<uint16_t>(idx, idx + 6));
    // The count is the 4 vertices passed in, not the 6 indices that refer to them.
    EXPECT_EQ(draw->VertexCount(), 4);
    device->EndScene();
    device->Release();
    adapter->Release();
}

} // namespace
