/*
 * Layers the tutorial's limits over the normal grid: a feature passes only when the base grid
 * allows it and it is absent from the disabled set, while items are blocked through their own
 * widget flags. The item switch reaches the items present when it is set, and OnItemAdded applies
 * it to later arrivals.
 */
#include "game/world/TutorialGrid.h"

#include "game/world/GridItem.h"
#include "game/world/Plot.h"
#include "game/world/Stall.h"
#include "game/world/TrashCan.h"
#include "game/world/Tutorial.h"

Tutorial* gTutorial = nullptr;

namespace {

// The flag sits in a set of flags to remove, so allowing the mouse means taking it out of that
// set.
void SetTakesMouse(GridItem* item, bool takes)
{
    if (takes)
        item->mFlagsMod.mRemoveFlags &= ~WidgetFlags::AllowMouse;
    else
        item->mFlagsMod.mRemoveFlags |= WidgetFlags::AllowMouse;
}

}  // namespace

TutorialGrid::TutorialGrid(InteractiveMenu* owner, int level) : Grid(owner, level) {}

TutorialGrid::~TutorialGrid() = default;

bool TutorialGrid::IsFeatureEnabled(const std::wstring& feature) const
{
    return Grid::IsFeatureEnabled(feature) && mDisabledFeatures.count(feature) == 0;
}

void TutorialGrid::SetFeatureDisabled(const std::wstring& feature, bool disabled)
{
    if (disabled)
        mDisabledFeatures.insert(feature);
    else
        mDisabledFeatures.erase(feature);
}

void TutorialGrid::ClearDisabledFeatures()
{
    mDisabledFeatures.clear();
}

void TutorialGrid::SetItemsDisabled(bool disabled)
{
    mItemsDisabled = disabled;
    // Overwrites what EnableItemAt did before, so single items must be enabled after this call.
    for (GridItem* item : mItems)
        SetTakesMouse(item, !disabled);
}

GridItem* TutorialGrid::FindItemAt(int x, int y)
{
    // Iterates over a copy and tests in item coordinates: x 130 against an item at mX 100 becomes
    // 30.
    for (GridItem* item : std::vector<GridItem*>(mItems))
        if (item->HitTest(float(x) - item->mX, float(y) - item->mY))
            return item;
    return nullptr;
}

void TutorialGrid::EnableItemAt(int x, int y)
{
    if (GridItem* item = FindItemAt(x, y))
        SetTakesMouse(item, true);
}

std::vector<Plot*> TutorialGrid::GetPlots() const
{
    std::vector<Plot*> plots;
    for (const auto& [cell, plot] : mPlots)
        plots.push_back(plot);
    return plots;
}

void TutorialGrid::OnItemAdded(GridItem* item)
{
    Grid::OnItemAdded(item);
    if (!gTutorial)
        return;
    if (auto* stall = dynamic_cast<Stall*>(item))
        gTutorial->NotifyStallAdded(stall);
    if (auto* can = dynamic_cast<TrashCan*>(item))
        gTutorial->NotifyTrashCanAdded(can);
    // Comes after the notices, so a new item ends up blocked even if a notice had just enabled it.
    if (mItemsDisabled)
        SetTakesMouse(item, false);
}

void TutorialGrid::MouseDown(int x, int y, int clickCount)
{
    // One disabled feature is enough to bypass the grid's own click handling.
    if (!mDisabledFeatures.empty()) {
        DynamicWidget::MouseDown(x, y, clickCount);
        return;
    }
    Grid::MouseDown(x, y, clickCount);
}
