#pragma once
// Our compiler for the small HLSL subset that the game's blend programs use, in
// place of the platform's shader compiler. It makes a gpu::ShaderCode that the
// software device runs over spans of pixels, and the stage's constant table.
//
// The subset: global uniforms of type float, float2, float3, float4 and float4x4
// (optionally `uniform`, with `: register(cN)` and an initial value), samplers
// (`sampler`/`sampler2D`, `: register(sN)`), functions with semantics on their
// parameters and result, local variables, assignments (also to swizzles, and
// += -= *= /=), `if`/`else` (both sides run; assignments are selected per pixel),
// one `return` at the end, swizzles, + - * /, comparisons, && || !, ?:, casts,
// constructors, and the intrinsics tex2D, lerp, saturate, min, max, abs, step, dot,
// mul, sqrt, pow, frac, sin, cos. Anything else is an error.
//
// Pixel inputs: COLOR0 (COLOR), TEXCOORD0, TEXCOORD1; output COLOR0 (COLOR), float4.
// A vertex entry is checked the same way (inputs POSITION, COLOR0, TEXCOORD0/1,
// result with a POSITION semantic) but the software device transforms vertices
// itself, so its code does nothing when run.
//
// Messages are one per line: "(line,col): error: text" or "(line,col): warning: text".

#include "platform/gpu/ShaderCode.h"
#include "platform/shader/ConstantTable.h"

#include <memory>
#include <string>
#include <string_view>

namespace shader {

struct CompileOutput {
    // Both null when an error was reported; set (with the warnings in `messages`) otherwise.
    std::shared_ptr<const gpu::ShaderCode> code;
    std::shared_ptr<const ConstantTable> constants;
    std::string messages;
    bool Succeeded() const { return code != nullptr; }
};

// profile: "ps_2_0" (pixel) or "vs_2_0" (vertex).
CompileOutput CompileShader(std::string_view source, std::string_view entry, std::string_view profile);

} // namespace shader
