#pragma once
// The compiled form of a pixel program: a flat list of vector instructions that
// each run over a whole chunk of pixels before the next one starts. Registers hold
// each component as its own array over the chunk, so an instruction is a tight
// loop per component that the compiler can vectorise; nothing is allocated per pixel.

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
    // An instruction with its operands resolved to registers of the run's register file:
    // temps, one scratch register, the three inputs, then one register per uniform used.
    struct Step {
        Op op;
        std::uint8_t mask, count;
        bool hazard;  // writes components that a later component still reads: goes via scratch
        int dst;
        int reg[3];
        std::uint8_t swizzle[3][4];
    };
    int Resolve(const Operand& o);
    void RunChunk(const gpu::PixelSpan& span, int first, int n, const gpu::PixelContext& context, float* file,
                  gpu::Vec4* out) const;

    Stage mStage;
    std::vector<Instr> mCode;
    int mTempCount;
    int mConstantRegisters;
    std::vector<gpu::Vec4> mLiterals;
    Operand mResult;
    std::vector<Step> mSteps;
    std::vector<int> mUniformOf;     // uniform operand index -> register, -1 when unused
    std::vector<int> mUniformUsed;   // uniform operand indices, in register order
    bool mInputUsed[kInputCount] = {};
    int mResultReg = 0;
    std::uint8_t mResultSwizzle[4] = {0, 1, 2, 3};
    int mRegisterCount = 0;
};

} // namespace shader
