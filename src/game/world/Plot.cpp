/*
 * Sets up the empty sites: their sprite, the cell from which they are reached, and which of their
 * pixels take a click. Constructors store the cell and base image; a Plot makes its sprite on
 * joining the widget manager, a SmallPlot already while it is constructed. Hits are tested against
 * the base image, not the sprite shown.
 */
#include "game/world/Plot.h"

#include <algorithm>

#include "game/world/Grid.h"
#include "game/world/TrashCan.h"
#include "game/world/Worker.h"
#include "game/world/TruncateToInt.h"
#include "game/world/WorldImages.h"
#include "graphics/Image.h"

Plot::Plot(int cellX, int cellY) : Plot(L"plot", L"plot_toolbar", false, cellX, cellY, L"plot_base") {}

Plot::Plot(const std::wstring& name, const std::wstring& toolbarScript, bool small, int cellX, int cellY,
           const std::wstring& baseImage)
    : GridItem(name, toolbarScript, small)
{
    mCellX = cellX;
    mCellY = cellY;
    mBaseImage = FindWorldImage(baseImage);
    mDepth = MakeDrawOrderKey(cellX, cellY - 1, true) + 1;
}

// With prefix smallplot and a grid image named park, smallplot_park is tried first; if that lookup
// gives null, smallplot is used.
void Plot::MakeSprite(const std::wstring& prefix)
{
    Image* image = nullptr;
    if (gGrid && gGrid->mImage && !gGrid->mImage->mName.empty())
        image = FindOptionalWorldImage(prefix + L"_" + gGrid->mImage->mName);
    MakeCentredSprite(image ? image : FindWorldImage(prefix));
}

void Plot::AddedToManager(WidgetManager* manager)
{
    GridItem::AddedToManager(manager);
    if (!mSprite)
        MakeSprite(L"buildable_plot");
    mAccessX = mCellX;
    mAccessY = mCellY + 2;
    MoveRootToCell();
    if (mSprite)
        AddWorkerIndicator(this, mSprite, mCellX, mCellY, L"plot_worker_mark_x", L"plot_worker_mark_y");
}

bool Plot::HitTest(float x, float y)
{
    if (!mRootWidget || !mSprite || !mBaseImage || !mBaseImage->mBits)
        return false;
    const int px = TruncateToInt(x - mRootWidget->mX - mSprite->mX);
    const int py = TruncateToInt(y - mRootWidget->mY - mSprite->mY);
    if (px < 0 || px >= mBaseImage->mWidth || py < 0 || py >= mBaseImage->mHeight)
        return false;
    // The top byte is alpha, so a faintly visible pixel also counts. At width 64, point (3, 2)
    // reads pixel 2 * 64 + 3 = 131.
    return (mBaseImage->mBits[size_t(py) * size_t(mBaseImage->mWidth) + size_t(px)] >> 24) != 0;
}

SmallPlot::SmallPlot(int cellX, int cellY)
    : Plot(L"smallplot", L"smallplot_toolbar", true, cellX, cellY, L"smallplot_base")
{
    MakeSprite(L"smallplot");
}

void SmallPlot::AddedToManager(WidgetManager* manager)
{
    // Goes straight to GridItem: Plot's version would add a second worker indicator, at the large
    // plot's offsets.
    GridItem::AddedToManager(manager);
    mAccessX = mCellX;
    mAccessY = mCellY + 1;
    MoveRootToCell();
    if (mSprite)
        AddWorkerIndicator(this, mSprite, mCellX, mCellY, L"smallplot_worker_mark_x", L"smallplot_worker_mark_y");
}

void SmallPlot::SetInfoVariables(Animator* script)
{
    GridItem::SetInfoVariables(script);
    script->SetVariableInt(L"cannot-buy-trashcan", TrashCan::ListPurchaseReasons().empty() ? 0 : 1);
}

int SmallPlot::GetDrawOrderKey()
{
    return MakeDrawOrderKey(mCellX, mCellY, true);
}
