#pragma once
// The sign before a food stall: the icons of the stall's goods, painted once into its own
// copy of the sign image, with each good's stock count written over it every frame.

#include <string>
#include <vector>

#include "animation/DynamicWidget.h"

class FoodStall;

class Signboard : public DynamicWidget {
public:
    // goods must not be empty.
    Signboard(FoodStall* stall, const std::vector<std::wstring>& goods);
    ~Signboard() override;

    void Draw(Graphics* g) override;

    FoodStall* mStall;
    std::vector<std::wstring> mGoods;
    std::vector<Image*> mGoodImages;

private:
    // The first icon's point and the step to the next, in the sign's own pixels.
    void IconLayout(float* x, float* y, float* dx, float* dy) const;
};
