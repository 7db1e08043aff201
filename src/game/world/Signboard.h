#pragma once
// The sign before a food stall: the icons of the stall's goods, painted once into its own
// copy of the sign image, with each good's stock count written over it every frame.

#include <string>
#include <vector>

#include "animation/DynamicWidget.h"

class FoodStall;

class Signboard : public DynamicWidget {
public:
    // outputs must not be empty; a good listed more than once shows once.
    Signboard(FoodStall* stall, const std::vector<std::wstring>& outputs);
    ~Signboard() override;

    void Draw(Graphics* g) override;

    FoodStall* mStall;
    std::vector<std::wstring> mGoods;  // the outputs, each good once
    std::vector<Image*> mGoodImages;

    // The first icon's point and the step to the next, in the sign's own pixels.
    void IconLayout(float* x, float* y, float* dx, float* dy) const;
};
