#pragma once
// The compiled form of a pixel program: a flat list of vector instructions that
// each run over a whole chunk of pixels before the next one starts, so the cost
// per pixel is a tight loop per instruction, with no allocation.

#include "platform/gpu/ShaderCode.h"

#include <cstdint>
#include <vector>

namespace shader {

enum class Op : std::uint8_t {
    Mov, Add, Sub, Mul, Div, Min, Max, Pow, Step, Lt, Le, Gt, Ge, Eq, Ne, And, Or, Not, Neg, Abs,
    Saturate, Frac, Sqrt, Sin, Cos, Lerp, Select, Mad, Dot, Tex
};

struct Operand {
    enum class Kind : std::uint8_t { Temp, Uniform, Input };
    Kind kind = Kind::Uniform;
    std::uint16_t index = 0;
    std::uint8_t swizzle[4] = {0, 1, 2, 3};
};

// Input operand indices.
enum : std::uint16_t { kInputColor = 0, kInputTex0 = 1, kInputTex1 = 2, kInputCount = 3 };

struct Instr {
    Op op = Op::Mov;
    std::uint8_t mask = 0xF;      // destination components written
    std::uint8_t count = 4;       // Dot: components summed; Tex: sampler register
    std::uint16_t dst = 0;        // temp register
    Operand a, b, c;
};

class PixelProgram final : public gpu::ShaderCode {
public:
    // Uniform operands index [0, constantRegisters) for c0.. and the literals after them.
    PixelProgram(Stage stage, std::vector<Instr> code, int tempCount, int constantRegisters,
                 std::vector<gpu::Vec4> literals, Operand result);

    Stage GetStage() const override { return mStage; }
    void RunPixels(const gpu::PixelSpan& span, const gpu::PixelContext& context, gpu::Vec4* out) const override;

    const std::vector<Instr>& Code() const { return mCode; }

private:
    void RunChunk(const gpu::PixelSpan& span, int first, int n, const gpu::PixelContext& context,
                  const gpu::Vec4* uniforms, gpu::Vec4* temps, gpu::Vec4* out) const;

    Stage mStage;
    std::vector<Instr> mCode;
    int mTempCount;
    int mConstantRegisters;
    std::vector<gpu::Vec4> mLiterals;
    Operand mResult;
};

} // namespace shader
