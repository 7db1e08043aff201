#pragma once
// The named constants of one compiled shader stage: which float constant registers
// (or sampler registers) each uniform occupies, and its initial value.
//
// Honours: lookup by name (top level only; there are no structs), SetDefaults and
// SetValue writing whole float registers through a ConstantSink.
// Leaves out: struct members, arrays, integer and boolean registers.

#include "platform/gpu/ShaderCode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace shader {

// The device side that receives float constant registers.
class ConstantSink {
public:
    virtual ~ConstantSink() = default;
    // Writes vec4Count registers (4 floats each) from startRegister on. False on failure.
    virtual bool SetShaderConstantF(gpu::ShaderCode::Stage stage, int startRegister, const float* data,
                                    int vec4Count) = 0;
};

struct ConstantDesc {
    enum class Kind { Float, Sampler };
    std::string name;
    Kind kind = Kind::Float;
    int rows = 1;                 // registers used (4 for float4x4)
    int columns = 1;              // components per register in use (1..4)
    int registerIndex = 0;        // first c register, or the s register of a sampler
    std::vector<float> defaults;  // rows * 4 floats, zero where the source gives no value
    bool hasDefault = false;
    int ByteSize() const { return kind == Kind::Float ? rows * columns * 4 : 0; }
};

class ConstantTable {
public:
    using Handle = int;  // 0: no constant

    ConstantTable(gpu::ShaderCode::Stage stage, std::vector<ConstantDesc> constants);

    // parent must be 0: there are no nested constants.
    Handle GetConstantByName(Handle parent, std::string_view name) const;
    const ConstantDesc* GetDesc(Handle handle) const;
    int GetConstantCount() const { return static_cast<int>(mConstants.size()); }
    // Registers 0..N-1 that the float constants occupy.
    int GetFloatRegisterCount() const;
    gpu::ShaderCode::Stage GetStage() const { return mStage; }

    // Writes every float constant's initial value (zero when it has none).
    bool SetDefaults(ConstantSink& sink) const;
    // Writes the constant from `bytes` bytes of floats, element by element in row order
    // (a float4x4 is 16 floats, row 0 first). Fewer bytes than the constant holds set
    // only the leading elements, the rest take the default; extra bytes are ignored.
    // Fails for a sampler, an unknown handle, no data, or a size that is no whole float.
    bool SetValue(ConstantSink& sink, Handle handle, const void* data, std::size_t bytes) const;

private:
    gpu::ShaderCode::Stage mStage;
    std::vector<ConstantDesc> mConstants;
};

} // namespace shader
