#include "platform/shader/PixelProgram.h"

#include <algorithm>
#include <cmath>

namespace shader {
namespace {

constexpr int kChunk = 64;

inline float Comp(const gpu::Vec4& v, int i) {
    switch (i) {
    case 0: return v.x;
    case 1: return v.y;
    case 2: return v.z;
    default: return v.w;
    }
}

inline void SetComp(gpu::Vec4& v, int i, float f) {
    switch (i) {
    case 0: v.x = f; break;
    case 1: v.y = f; break;
    case 2: v.z = f; break;
    default: v.w = f; break;
    }
}

struct Source {
    const gpu::Vec4* base;
    int stride;  // 0 for uniforms: one value for the whole chunk
    const std::uint8_t* swizzle;
    void Fetch(int i, float out[4]) const {
        const gpu::Vec4& v = base[i * stride];
        const float f[4] = {v.x, v.y, v.z, v.w};
        out[0] = f[swizzle[0]];
        out[1] = f[swizzle[1]];
        out[2] = f[swizzle[2]];
        out[3] = f[swizzle[3]];
    }
};

template <class F>
inline void Componentwise(const Instr& in, int n, const Source& a, const Source& b, const Source& c,
                          gpu::Vec4* dst, F f) {
    float av[4], bv[4], cv[4];
    for (int i = 0; i < n; ++i) {
        a.Fetch(i, av);
        b.Fetch(i, bv);
        c.Fetch(i, cv);
        gpu::Vec4& d = dst[i];
        for (int k = 0; k < 4; ++k)
            if (in.mask & (1u << k))
                SetComp(d, k, f(av[k], bv[k], cv[k]));
    }
}

inline float Frac(float x) { return x - std::floor(x); }

} // namespace

PixelProgram::PixelProgram(Stage stage, std::vector<Instr> code, int tempCount, int constantRegisters,
                           std::vector<gpu::Vec4> literals, Operand result)
    : mStage(stage), mCode(std::move(code)), mTempCount(tempCount), mConstantRegisters(constantRegisters),
      mLiterals(std::move(literals)), mResult(result) {}

void PixelProgram::RunPixels(const gpu::PixelSpan& span, const gpu::PixelContext& context, gpu::Vec4* out) const {
    if (mStage != Stage::Pixel || span.count <= 0 || !out)
        return;
    // Per thread, so that the device may run spans on several threads; sized once.
    thread_local std::vector<gpu::Vec4> uniforms;
    thread_local std::vector<gpu::Vec4> temps;
    // Never empty: unused operands of an instruction read uniform 0.
    uniforms.assign(std::max<std::size_t>(1, static_cast<std::size_t>(mConstantRegisters) + mLiterals.size()),
                    gpu::Vec4{});
    const gpu::Vec4* constants = context.Constants();
    int available = constants ? std::min(context.ConstantCount(), mConstantRegisters) : 0;
    std::copy(constants, constants + std::max(available, 0), uniforms.begin());
    std::copy(mLiterals.begin(), mLiterals.end(), uniforms.begin() + mConstantRegisters);
    std::size_t tempSize = static_cast<std::size_t>(std::max(mTempCount, 1)) * kChunk;
    if (temps.size() < tempSize)
        temps.resize(tempSize);
    for (int first = 0; first < span.count; first += kChunk) {
        int n = std::min(kChunk, span.count - first);
        RunChunk(span, first, n, context, uniforms.data(), temps.data(), out + first);
    }
}

void PixelProgram::RunChunk(const gpu::PixelSpan& span, int first, int n, const gpu::PixelContext& context,
                            const gpu::Vec4* uniforms, gpu::Vec4* temps, gpu::Vec4* out) const {
    static const gpu::Vec4 zero{};
    auto source = [&](const Operand& o) -> Source {
        switch (o.kind) {
        case Operand::Kind::Temp:
            return {temps + static_cast<std::size_t>(o.index) * kChunk, 1, o.swizzle};
        case Operand::Kind::Input: {
            const gpu::Vec4* p = o.index == kInputColor ? span.color : span.texcoord[o.index - kInputTex0];
            if (!p)
                return {&zero, 0, o.swizzle};
            return {p + first, 1, o.swizzle};
        }
        case Operand::Kind::Uniform:
        default:
            return {uniforms + o.index, 0, o.swizzle};
        }
    };

    for (const Instr& in : mCode) {
        Source a = source(in.a), b = source(in.b), c = source(in.c);
        gpu::Vec4* d = temps + static_cast<std::size_t>(in.dst) * kChunk;
        switch (in.op) {
        case Op::Mov: Componentwise(in, n, a, b, c, d, [](float x, float, float) { return x; }); break;
        case Op::Add: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x + y; }); break;
        case Op::Sub: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x - y; }); break;
        case Op::Mul: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x * y; }); break;
        case Op::Div: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x / y; }); break;
        case Op::Min: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return std::min(x, y); }); break;
        case Op::Max: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return std::max(x, y); }); break;
        case Op::Pow: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return std::pow(x, y); }); break;
        case Op::Step: Componentwise(in, n, a, b, c, d, [](float e, float x, float) { return x >= e ? 1.0f : 0.0f; }); break;
        case Op::Lt: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x < y ? 1.0f : 0.0f; }); break;
        case Op::Le: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x <= y ? 1.0f : 0.0f; }); break;
        case Op::Gt: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x > y ? 1.0f : 0.0f; }); break;
        case Op::Ge: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x >= y ? 1.0f : 0.0f; }); break;
        case Op::Eq: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x == y ? 1.0f : 0.0f; }); break;
        case Op::Ne: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return x != y ? 1.0f : 0.0f; }); break;
        case Op::And: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return (x != 0 && y != 0) ? 1.0f : 0.0f; }); break;
        case Op::Or: Componentwise(in, n, a, b, c, d, [](float x, float y, float) { return (x != 0 || y != 0) ? 1.0f : 0.0f; }); break;
        case Op::Not: Componentwise(in, n, a, b, c, d, [](float x, float, float) { return x == 0 ? 1.0f : 0.0f; }); break;
        case Op::Neg: Componentwise(in, n, a, b, c, d, [](float x, float, float) { return -x; }); break;
        case Op::Abs: Componentwise(in, n, a, b, c, d, [](float x, float, float) { return std::fabs(x); }); break;
        case Op::Saturate:
            // NaN saturates to 0, as on the hardware.
            Componentwise(in, n, a, b, c, d, [](float x, float, float) { return x > 0 ? (x < 1 ? x : 1.0f) : 0.0f; });
            break;
        case Op::Frac: Componentwise(in, n, a, b, c, d, [](float x, float, float) { return Frac(x); }); break;
        case Op::Sqrt: Componentwise(in, n, a, b, c, d, [](float x, float, float) { return std::sqrt(x); }); break;
        case Op::Sin: Componentwise(in, n, a, b, c, d, [](float x, float, float) { return std::sin(x); }); break;
        case Op::Cos: Componentwise(in, n, a, b, c, d, [](float x, float, float) { return std::cos(x); }); break;
        case Op::Lerp: Componentwise(in, n, a, b, c, d, [](float x, float y, float t) { return x + (y - x) * t; }); break;
        case Op::Select: Componentwise(in, n, a, b, c, d, [](float s, float x, float y) { return s != 0 ? x : y; }); break;
        case Op::Mad: Componentwise(in, n, a, b, c, d, [](float x, float y, float z) { return x * y + z; }); break;
        case Op::Dot: {
            float av[4], bv[4];
            for (int i = 0; i < n; ++i) {
                a.Fetch(i, av);
                b.Fetch(i, bv);
                float sum = 0;
                for (int k = 0; k < in.count; ++k)
                    sum += av[k] * bv[k];
                for (int k = 0; k < 4; ++k)
                    if (in.mask & (1u << k))
                        SetComp(d[i], k, sum);
            }
            break;
        }
        case Op::Tex: {
            float av[4];
            for (int i = 0; i < n; ++i) {
                a.Fetch(i, av);
                gpu::Vec4 s = context.Sample(in.count, av[0], av[1]);
                for (int k = 0; k < 4; ++k)
                    if (in.mask & (1u << k))
                        SetComp(d[i], k, Comp(s, k));
            }
            break;
        }
        }
    }

    Source r = source(mResult);
    float v[4];
    for (int i = 0; i < n; ++i) {
        r.Fetch(i, v);
        for (float& f : v)
            if (std::isnan(f))
                f = 0;  // the device turns colours into integers; NaN has no defined conversion
        out[i] = {v[0], v[1], v[2], v[3]};
    }
}

} // namespace shader
