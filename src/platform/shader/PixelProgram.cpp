/*
 * Runs a pixel program over a span of pixels, one instruction at a time across a chunk of up to 64
 * pixels. The constructor turns operands into fixed register numbers once, so that running needs
 * no lookup by operand kind. RunPixels sizes a per-thread register file, spreads the uniforms over
 * it and cuts the span into chunks; RunChunk loads the inputs, executes the steps and writes the
 * colours. Both halves rely on the same layout: temps, scratch, inputs, then uniforms. The object
 * is not changed while running; the mutable state is the register file of the calling thread.
 */
#include "platform/shader/PixelProgram.h"

#include <algorithm>
#include <cmath>

namespace shader {
namespace {

constexpr int kChunk = 64;
// Floats in one register: four components of kChunk lanes each, that is 256.
constexpr int kRegFloats = 4 * kChunk;

inline float Comp(const gpu::Vec4& v, int i) {
    switch (i) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
    }
}

// Start of one component's lanes. Register 2, component 1 begins at 2 * 256 + 1 * 64 = 576.
inline float* Component(float* file, int reg, int comp) {
    return file + static_cast<std::size_t>(reg) * kRegFloats + static_cast<std::size_t>(comp) * kChunk;
}

// Rounds down rather than toward zero, so -0.25 gives 0.75.
inline float Frac(float x) { return x - std::floor(x); }

} // namespace

// Resolves each instruction into a Step. Temp indices and destinations must lie below tempCount
// and input indices below kInputCount, since neither is checked; a destination beyond the temps
// would overwrite scratch, inputs or uniforms.
PixelProgram::PixelProgram(Stage stage, std::vector<Instr> code, int tempCount, int constantRegisters,
                           std::vector<gpu::Vec4> literals, Operand result)
    : mStage(stage), mCode(std::move(code)), mTempCount(tempCount), mConstantRegisters(constantRegisters),
      mLiterals(std::move(literals)), mResult(result) {
    mUniformOf.assign(static_cast<std::size_t>(mConstantRegisters) + mLiterals.size(), -1);
    // Uniform registers are handed out from this number on, so it must be set before the first
    // Resolve. With 5 temps, scratch is 5, the inputs are 6 to 8 and the first uniform gets 9.
    mRegisterCount = mTempCount + 1 + kInputCount;
    for (const Instr& in : mCode) {
        Step s{};
        s.op = in.op;
        s.mask = in.mask;
        s.count = in.count;
        s.dst = in.dst;
        const Operand* ops[3] = {&in.a, &in.b, &in.c};
        for (int k = 0; k < 3; ++k) {
            // Unused operands are resolved too, because RunChunk forms pointers for three sources
            // whatever the operation. A default operand names uniform 0, which then takes up a
            // register.
            s.reg[k] = Resolve(*ops[k]);
            std::copy(ops[k]->swizzle, ops[k]->swizzle + 4, s.swizzle[k]);
            // Components are written one after another, so r0.xy = r0.yx would read an x already
            // overwritten. The test flags a written component that reads a different written one
            // of the same register, in either order. Reading its own component is harmless, as
            // each lane is read before it is stored. Tex is exempt because it reads both
            // coordinates of a pixel before storing that pixel.
            if (s.reg[k] == s.dst && s.op != Op::Tex)
                for (int c = 0; c < 4; ++c)
                    if ((s.mask >> c & 1) && s.swizzle[k][c] != c && (s.mask >> s.swizzle[k][c] & 1))
                        s.hazard = true;
        }
        mSteps.push_back(s);
    }
    // The result may itself be a uniform not met before, so mRegisterCount is final only after
    // this call.
    mResultReg = Resolve(mResult);
    std::copy(mResult.swizzle, mResult.swizzle + 4, mResultSwizzle);
}

// Maps an operand to its register and records what the run has to load: inputs through mInputUsed,
// uniforms through mUniformUsed. A uniform used repeatedly shares one register.
int PixelProgram::Resolve(const Operand& o) {
    switch (o.kind) {
    case Operand::Kind::Temp:
        return o.index;
    case Operand::Kind::Input:
        mInputUsed[o.index] = true;
        return mTempCount + 1 + o.index;
    case Operand::Kind::Uniform:
    default: {
        if (o.index >= mUniformOf.size())
            mUniformOf.resize(o.index + 1u, -1);  // only the unused operands of an instruction
        // The reference is taken after the resize, which could move the elements.
        int& reg = mUniformOf[o.index];
        if (reg < 0) {
            reg = mRegisterCount++;
            mUniformUsed.push_back(o.index);
        }
        return reg;
    }
    }
}

void PixelProgram::RunPixels(const gpu::PixelSpan& span, const gpu::PixelContext& context, gpu::Vec4* out) const {
    if (mStage != Stage::Pixel || span.count <= 0 || !out)
        return;
    // Per thread, so that the device may run spans on several threads; grown once.
    thread_local std::vector<float> file;
    std::size_t size = static_cast<std::size_t>(mRegisterCount) * kRegFloats;
    if (file.size() < size)
        file.resize(size);
    float* f = file.data();
    // Uniforms are the same for every pixel: spread each over its register once per span.
    const gpu::Vec4* constants = context.Constants();
    int available = constants ? context.ConstantCount() : 0;
    // The first chunk is the widest, so its lanes cover the later ones as well. The values last
    // through the whole span because instructions write only to temps and scratch.
    int lanes = std::min(span.count, kChunk);
    for (std::size_t u = 0; u < mUniformUsed.size(); ++u) {
        int index = mUniformUsed[u];
        gpu::Vec4 v{};
        // Constants the context does not supply read as zero. Indices past the constant registers
        // are literals: with 32 registers, index 34 is literal 2.
        if (index < mConstantRegisters) {
            if (index < available)
                v = constants[index];
        } else if (static_cast<std::size_t>(index - mConstantRegisters) < mLiterals.size()) {
            v = mLiterals[static_cast<std::size_t>(index - mConstantRegisters)];
        }
        int reg = mUniformOf[static_cast<std::size_t>(index)];
        for (int c = 0; c < 4; ++c)
            std::fill_n(Component(f, reg, c), lanes, Comp(v, c));
    }
    // A span of 150 pixels runs as chunks of 64, 64 and 22.
    for (int first = 0; first < span.count; first += kChunk) {
        int n = std::min(kChunk, span.count - first);
        RunChunk(span, first, n, context, f, out + first);
    }
}

// Runs all steps over n pixels, at most kChunk. The span is indexed from first, while out already
// points at the chunk's first pixel.
void PixelProgram::RunChunk(const gpu::PixelSpan& span, int first, int n, const gpu::PixelContext& context,
                            float* file, gpu::Vec4* out) const {
    for (int input = 0; input < kInputCount; ++input) {
        if (!mInputUsed[input])
            continue;
        // An input array the span does not provide is read as zeros.
        const gpu::Vec4* p = input == kInputColor ? span.color : span.texcoord[input - kInputTex0];
        int reg = mTempCount + 1 + input;
        float* x = Component(file, reg, 0);
        float* y = Component(file, reg, 1);
        float* z = Component(file, reg, 2);
        float* w = Component(file, reg, 3);
        for (int i = 0; i < n; ++i) {
            gpu::Vec4 v = p ? p[first + i] : gpu::Vec4{};
            x[i] = v.x;
            y[i] = v.y;
            z[i] = v.z;
            w[i] = v.w;
        }
    }
    const int scratch = mTempCount;

    for (const Step& s : mSteps) {
        int target = s.hazard ? scratch : s.dst;
        auto src = [&](int k, int c) -> const float* { return Component(file, s.reg[k], s.swizzle[k][c]); };
        // Calls the loop once per component in the mask, with the swizzle already applied to the
        // sources; components outside the mask keep their values.
        auto each = [&](auto f) {
            for (int c = 0; c < 4; ++c) {
                if (!(s.mask >> c & 1))
                    continue;
                f(Component(file, target, c), src(0, c), src(1, c), src(2, c));
            }
        };
// The expressions name their operands x, y and z, for sources a, b and c in one lane; these are
// not vector components.
#define TOLVANE_UNARY(expr)                                                                                     \
    each([n](float* d, const float* a, const float*, const float*) {                                            \
        for (int i = 0; i < n; ++i) {                                                                           \
            float x = a[i];                                                                                     \
            d[i] = (expr);                                                                                      \
        }                                                                                                       \
    })
#define TOLVANE_BINARY(expr)                                                                                    \
    each([n](float* d, const float* a, const float* b, const float*) {                                          \
        for (int i = 0; i < n; ++i) {                                                                           \
            float x = a[i], y = b[i];                                                                           \
            d[i] = (expr);                                                                                      \
        }                                                                                                       \
    })
#define TOLVANE_TERNARY(expr)                                                                                   \
    each([n](float* d, const float* a, const float* b, const float* c) {                                        \
        for (int i = 0; i < n; ++i) {                                                                           \
            float x = a[i], y = b[i], z = c[i];                                                                 \
            d[i] = (expr);                                                                                      \
        }                                                                                                       \
    })
        switch (s.op) {
        case Op::Mov: TOLVANE_UNARY(x); break;
        case Op::Add: TOLVANE_BINARY(x + y); break;
        case Op::Sub: TOLVANE_BINARY(x - y); break;
        case Op::Mul: TOLVANE_BINARY(x * y); break;
        case Op::Div: TOLVANE_BINARY(x / y); break;
        // A comparison with NaN is false, so Min and Max return the first operand if either one is
        // NaN.
        case Op::Min: TOLVANE_BINARY(y < x ? y : x); break;
        case Op::Max: TOLVANE_BINARY(x < y ? y : x); break;
        case Op::Pow: TOLVANE_BINARY(std::pow(x, y)); break;
        // The first operand is the edge: an edge of 0.5 and a value of 0.7 give 1.
        case Op::Step: TOLVANE_BINARY(y >= x ? 1.0f : 0.0f); break;
        case Op::Lt: TOLVANE_BINARY(x < y ? 1.0f : 0.0f); break;
        case Op::Le: TOLVANE_BINARY(x <= y ? 1.0f : 0.0f); break;
        case Op::Gt: TOLVANE_BINARY(x > y ? 1.0f : 0.0f); break;
        case Op::Ge: TOLVANE_BINARY(x >= y ? 1.0f : 0.0f); break;
        case Op::Eq: TOLVANE_BINARY(x == y ? 1.0f : 0.0f); break;
        case Op::Ne: TOLVANE_BINARY(x != y ? 1.0f : 0.0f); break;
        // Truth values are floats: anything other than 0 counts as true, NaN included, and results
        // are 1 or 0.
        case Op::And: TOLVANE_BINARY((x != 0 && y != 0) ? 1.0f : 0.0f); break;
        case Op::Or: TOLVANE_BINARY((x != 0 || y != 0) ? 1.0f : 0.0f); break;
        case Op::Not: TOLVANE_UNARY(x == 0 ? 1.0f : 0.0f); break;
        case Op::Neg: TOLVANE_UNARY(-x); break;
        case Op::Abs: TOLVANE_UNARY(std::fabs(x)); break;
        // NaN saturates to 0, as on the hardware.
        case Op::Saturate: TOLVANE_UNARY(x > 0 ? (x < 1 ? x : 1.0f) : 0.0f); break;
        case Op::Frac: TOLVANE_UNARY(Frac(x)); break;
        case Op::Sqrt: TOLVANE_UNARY(std::sqrt(x)); break;
        case Op::Sin: TOLVANE_UNARY(std::sin(x)); break;
        case Op::Cos: TOLVANE_UNARY(std::cos(x)); break;
        case Op::Lerp: TOLVANE_TERNARY(x + (y - x) * z); break;
        // Chosen per component, with both alternatives already computed; there is no branching in
        // the program.
        case Op::Select: TOLVANE_TERNARY(x != 0 ? y : z); break;
        case Op::Mad: TOLVANE_TERNARY(x * y + z); break;
        case Op::Dot: {
            // The sum is gathered apart from the registers, since the destination may be one of
            // the sources. It then goes to each component in the mask. count must not exceed 4,
            // the length of a swizzle.
            float sum[kChunk];
            std::fill_n(sum, n, 0.0f);
            for (int c = 0; c < s.count; ++c) {
                const float* a = src(0, c);
                const float* b = src(1, c);
                for (int i = 0; i < n; ++i)
                    sum[i] += a[i] * b[i];
            }
            for (int c = 0; c < 4; ++c)
                if (s.mask >> c & 1)
                    std::copy_n(sum, n, Component(file, target, c));
            break;
        }
        case Op::Tex: {
            // The coordinates are the first two swizzled components of operand a; count holds the
            // sampler register here.
            const float* u = src(0, 0);
            const float* v = src(0, 1);
            float* d[4];
            for (int c = 0; c < 4; ++c)
                d[c] = s.mask >> c & 1 ? Component(file, target, c) : nullptr;
            for (int i = 0; i < n; ++i) {
                gpu::Vec4 t = context.Sample(s.count, u[i], v[i]);
                if (d[0]) d[0][i] = t.x;
                if (d[1]) d[1][i] = t.y;
                if (d[2]) d[2][i] = t.z;
                if (d[3]) d[3][i] = t.w;
            }
            break;
        }
        }
#undef TOLVANE_UNARY
#undef TOLVANE_BINARY
#undef TOLVANE_TERNARY
        // Only masked components return from scratch, as the others there hold leftovers of
        // earlier steps.
        if (s.hazard)
            for (int c = 0; c < 4; ++c)
                if (s.mask >> c & 1)
                    std::copy_n(Component(file, scratch, c), n, Component(file, s.dst, c));
    }

    // The result swizzle is applied here, so the colour can take its components in any order
    // without an extra Mov.
    const float* r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = Component(file, mResultReg, mResultSwizzle[c]);
    for (int i = 0; i < n; ++i) {
        float v[4] = {r[0][i], r[1][i], r[2][i], r[3][i]};
        for (float& x : v)
            if (std::isnan(x))
                x = 0;  // the device turns colours into integers; NaN has no defined conversion
        out[i] = {v[0], v[1], v[2], v[3]};
    }
}

} // namespace shader
