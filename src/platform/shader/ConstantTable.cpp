/*
 * Finds shader constants by name and writes their values to a ConstantSink as whole four-float
 * registers. A handle is the position in the constant list plus one, which leaves 0 free for "not
 * found"; lookup and GetDesc must keep to the same offset.
 */
#include "platform/shader/ConstantTable.h"

#include <algorithm>
#include <cstring>

namespace shader {

ConstantTable::ConstantTable(gpu::ShaderCode::Stage stage, std::vector<ConstantDesc> constants)
    : mStage(stage), mConstants(std::move(constants)) {}

ConstantTable::Handle ConstantTable::GetConstantByName(Handle parent, std::string_view name) const {
    if (parent != 0)
        return 0;
    for (std::size_t i = 0; i < mConstants.size(); ++i)
        if (mConstants[i].name == name)
            return static_cast<Handle>(i + 1);
    return 0;
}

const ConstantDesc* ConstantTable::GetDesc(Handle handle) const {
    if (handle <= 0 || handle > static_cast<Handle>(mConstants.size()))
        return nullptr;
    return &mConstants[static_cast<std::size_t>(handle - 1)];
}

int ConstantTable::GetFloatRegisterCount() const {
    int count = 0;
    // The highest register end wins, gaps included: four rows at c0 and one at c6 give 7.
    for (const ConstantDesc& c : mConstants)
        if (c.kind == ConstantDesc::Kind::Float)
            count = std::max(count, c.registerIndex + c.rows);
    return count;
}

bool ConstantTable::SetDefaults(ConstantSink& sink) const {
    bool ok = true;
    // The sink call stands before `&& ok`, so one failure does not keep later constants from being
    // written.
    for (const ConstantDesc& c : mConstants)
        if (c.kind == ConstantDesc::Kind::Float)
            ok = sink.SetShaderConstantF(mStage, c.registerIndex, c.defaults.data(), c.rows) && ok;
    return ok;
}

bool ConstantTable::SetValue(ConstantSink& sink, Handle handle, const void* data, std::size_t bytes) const {
    const ConstantDesc* c = GetDesc(handle);
    if (!c || c->kind != ConstantDesc::Kind::Float || !data || bytes == 0 || bytes % 4 != 0)
        return false;
    // Starting from the defaults fills the unused columns and the elements not given; defaults
    // must hold rows * 4 floats.
    std::vector<float> regs = c->defaults;
    std::size_t given = std::min<std::size_t>(bytes / 4, static_cast<std::size_t>(c->rows * c->columns));
    const unsigned char* src = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < given; ++i) {
        // The source is packed, registers are four wide: with 3 columns, element 4 lands in row 1,
        // column 1, regs[5].
        std::size_t row = i / static_cast<std::size_t>(c->columns);
        std::size_t col = i % static_cast<std::size_t>(c->columns);
        std::memcpy(&regs[row * 4 + col], src + i * 4, 4);
    }
    return sink.SetShaderConstantF(mStage, c->registerIndex, regs.data(), c->rows);
}

} // namespace shader
