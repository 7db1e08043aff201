#pragma once
// The grid of a tutorial level: features the tutorial switches off on top of those the
// level leaves out, items that take no clicks until the tutorial lets them, the tutorial
// told of every new stall and trash can, and the item at a point and the plots for its
// commands. While any feature is off, a click on the ground keeps the toolbar as it is.

#include <set>
#include <string>
#include <vector>

#include "game/world/Grid.h"

class TutorialGrid : public Grid {
public:
    TutorialGrid(InteractiveMenu* owner, int level);
    ~TutorialGrid() override;

    bool IsFeatureEnabled(const std::wstring& feature) const override;
    void OnItemAdded(GridItem* item) override;
    void MouseDown(int x, int y, int clickCount) override;

    void SetFeatureDisabled(const std::wstring& feature, bool disabled);
    void ClearDisabledFeatures();
    void SetItemsDisabled(bool disabled);
    // The first item in list order hit at the point (grid coordinates); null when none.
    GridItem* FindItemAt(int x, int y);
    void EnableItemAt(int x, int y);
    std::vector<Plot*> GetPlots() const;

    std::set<std::wstring> mDisabledFeatures;
    bool mItemsDisabled = false;
};
