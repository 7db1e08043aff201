#pragma once
// A pixel context for running compiled shader programs in tests: each sampler register
// holds a row of texels addressed by the integer part of u; constants are a plain array.

#include "platform/gpu/ShaderCode.h"
#include "platform/shader/ConstantTable.h"

#include <cmath>
#include <map>
#include <vector>

namespace testing_support {

class FakePixelContext : public gpu::PixelContext, public shader::ConstantSink {
public:
    std::map<int, std::vector<gpu::Vec4>> textures;
    std::vector<gpu::Vec4> constants = std::vector<gpu::Vec4>(32);

    gpu::Vec4 Sample(int reg, float u, float) const override {
        auto it = textures.find(reg);
        if (it == textures.end() || it->second.empty() || !(u >= 0))
            return {};
        std::size_t i = std::min(static_cast<std::size_t>(u), it->second.size() - 1);
        return it->second[i];
    }
    const gpu::Vec4* Constants() const override { return constants.data(); }
    int ConstantCount() const override { return static_cast<int>(constants.size()); }

    bool SetShaderConstantF(gpu::ShaderCode::Stage, int start, const float* data, int count) override {
        if (start < 0 || start + count > static_cast<int>(constants.size()))
            return false;
        for (int r = 0; r < count; ++r)
            constants[static_cast<std::size_t>(start + r)] = {data[r * 4], data[r * 4 + 1], data[r * 4 + 2],
                                                              data[r * 4 + 3]};
        return true;
    }
};

} // namespace testing_support
