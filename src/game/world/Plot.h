#pragma once
// Empty sites: a Plot for a stall, a SmallPlot for a trash can. The player clicks them
// to open the build panels; a stall or trash can replaces them, and the grid puts one
// back when that stall or can goes. Both are hit only where their base image is opaque.

#include "game/world/GridItem.h"

class Image;

class Plot : public GridItem {
public:
    Plot(int cellX, int cellY);

    void AddedToManager(WidgetManager* manager) override;
    bool HitTest(float x, float y) override;

    Image* mBaseImage = nullptr;

protected:
    Plot(const std::wstring& name, const std::wstring& toolbarScript, bool small, int cellX, int cellY,
         const std::wstring& baseImage);
    // The sprite's image: the name followed by the grid image's name, else the name alone.
    void MakeSprite(const std::wstring& prefix);
};

class SmallPlot : public Plot {
public:
    SmallPlot(int cellX, int cellY);
    void SetInfoVariables(Animator* script) override;

    void AddedToManager(WidgetManager* manager) override;
    int GetDrawOrderKey() override;
};
