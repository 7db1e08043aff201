#pragma once
// A script-driven widget above everything: it covers the whole logical screen from
// wherever its parent is, takes every pointer position while it runs and removes
// itself when its script ends (popup intros and outros, the script "overlay").

#include "animation/Animation.h"

// Priority and depth of an overlay: above every screen and panel.
constexpr int kOverlayLayer = 1073741824;

class OverlayAnimation : public AnimationWidget {
public:
    explicit OverlayAnimation(const std::wstring& scriptName);

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
};
