#include "game/world/Office.h"

#include "game/world/Grid.h"

Office* gOffice = nullptr;

Office::Office(int cellX, int cellY, int workers) : GridItem(L"office", L"office_toolbar", false)
{
    mCellX = cellX;
    mCellY = cellY;
    mHired = workers;
    mAvailable = workers;
    mHoverEnabled = true;
    gOffice = this;
}

Office::~Office()
{
    if (gOffice == this)
        gOffice = nullptr;
}

void Office::AddedToManager(WidgetManager* manager)
{
    MoveRootToCell();
    mDepth = GetDrawOrderKey();
    mAccessX = mCellX;
    mAccessY = mCellY - 1;
    GridItem::AddedToManager(manager);
}

std::wstring Office::WhyNoWorker() const
{
    return mHired == 0 ? L"need_to_hire_worker" : L"worker_unavailable";
}
