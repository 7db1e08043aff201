/*
 * Builds a level's play field from its layout and keeps the grid's lists in step with its
 * children. The constructor takes the constants and the layout and lays out the plots; stalls,
 * trash cans and the office follow when the grid joins a manager, and then mReady is set. Items
 * enter through AddWidget and leave through RemoveWidget, which maintain the typed lists that the
 * Find queries walk. AddSite and ReplaceSite swap plots and built items, and keep the toolbar on
 * whatever now stands at the cell.
 */
#include "game/world/Grid.h"

#include <algorithm>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/world/FoodStall.h"
#include "game/world/GoalTracker.h"
#include "game/world/ConstructionActions.h"
#include "game/world/GridItem.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/LevelDefinition.h"
#include "game/world/Office.h"
#include "game/world/Plot.h"
#include "game/world/Toolbar.h"
#include "game/world/TrashCan.h"
#include "game/world/WorldImages.h"
#include "resources/Constants.h"

Grid* gGrid = nullptr;

namespace {

// Matches by address and does nothing when the widget is not in the list, so RemoveWidget can try
// each list without knowing the widget's type.
template <typename T>
void EraseValue(std::vector<T*>& list, const Widget* widget)
{
    auto it = std::find(list.begin(), list.end(), widget);
    if (it != list.end())
        list.erase(it);
}

template <typename T>
void EraseMapped(std::map<GridPoint, T*>& map, const Widget* widget)
{
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second == widget) {
            // The erase invalidates the iterator, so the loop must end here.
            map.erase(it);
            return;
        }
}

}  // namespace

template <typename Site>
void Grid::AddSite(std::map<GridPoint, Site*>& sites, Site* site, GridItem* former)
{
    AddWidget(site);
    sites[GridPoint{site->mCellX, site->mCellY}] = site;
    // The toolbar showed what stood here: it shows the new site instead.
    if (former && gToolbar && gToolbar->mShownItemId == former->mId)
        site->ButtonPressed(site->mId);
}

template <typename Site>
void Grid::ReplaceSite(std::map<GridPoint, Site*>& sites, int x, int y, GridItem* item)
{
    auto it = sites.find(GridPoint{x, y});
    if (it == sites.end()) {
        Log(FormatString(L"No site at (%d, %d) to replace", x, y));
        return;
    }
    Site* site = it->second;
    // The record is dropped before the site removes itself, so the map does not point at a leaving
    // site.
    sites.erase(it);
    // Read ahead of RemoveSelf, because the site's id should not be needed once it has been told
    // to go.
    const bool shown = gToolbar && gToolbar->mShownItemId == site->mId;
    site->RemoveSelf();
    if (shown && item)
        item->ButtonPressed(item->mId);
}

Grid::Grid(InteractiveMenu* owner, int level) : AnimationWidget(std::wstring(), 0, 0, false), mLevel(level)
{
    // Both must be set before the first AddPlot below, since AttachItem copies them into each item
    // as it is added.
    mGridManager = owner;
    mGoalTracker = owner ? owner->GetGoalTracker() : nullptr;
    mAppeal = gIntConstantMap().Get(L"start_appeal");
    mSpawnTimer = 1.0f;
    mSpawnRate = float(gIntConstantMap().Get(L"customer_spawn_rate"));
    mTrashFillRate = gRealConstantMap().Get(L"trash_fill_rate");
    // A level outside either table leaves that pointer null: without a layout the grid stays
    // empty, without a level definition no feature is disabled.
    if (level >= 0 && size_t(level) < gGridDefinitions().size())
        mGridDefinition = &gGridDefinitions()[size_t(level)];
    if (level >= 0 && size_t(level) < gLevelDefinitions().size())
        mLevelDefinition = &gLevelDefinitions()[size_t(level)];
    if (!mGridDefinition)
        Log(FormatString(L"No grid layout for level %d", level));
    const std::wstring background = mGridDefinition ? mGridDefinition->mBackground : std::wstring();
    SetImage(background.empty() ? nullptr : FindWorldImage(background));
    SetVariableInt(L"level", level);
    if (!background.empty())
        PlayByName(background);
    mMouseVisible = true;
    gGrid = this;
    if (!mGridDefinition)
        return;

    // Collected first and added afterwards, so all plots enter mItems ahead of the small plots,
    // whatever their order on the map.
    std::vector<GridPoint> plots;
    std::vector<GridPoint> smallPlots;
    const std::vector<std::vector<int>>& cells = mGridDefinition->mCells;
    for (size_t x = 0; x < cells.size(); ++x)
        for (size_t y = 0; y < cells[x].size(); ++y) {
            const GridPoint cell{int(x), int(y)};
            switch (cells[x][y]) {
            case CELL_PLOT: plots.push_back(cell); break;
            case CELL_SPAWN: mSpawnPoints.push_back(cell); break;
            case CELL_SMALL_PLOT: smallPlots.push_back(cell); break;
            default: break;
            }
        }
    // During construction the AddWidget call made by AddSite resolves to Grid's own version, even
    // when a derived class overrides it.
    for (const GridPoint& cell : plots)
        AddPlot(cell.mX, cell.mY, nullptr);
    for (const GridPoint& cell : smallPlots)
        AddSmallPlot(cell.mX, cell.mY, nullptr);
}

Grid::~Grid()
{
    if (gGrid == this)
        gGrid = nullptr;
}

void Grid::AddedToManager(WidgetManager* manager)
{
    AnimationWidget::AddedToManager(manager);
    // The timer starts with one full fill interval; with the feature disabled it is left as it
    // was.
    if (IsFeatureEnabled(L"trashcan"))
        mTrashTimer = mTrashFillRate;
    if (mGridDefinition) {
        for (const StallPlacement& placement : mGridDefinition->mStalls) {
            Stall* stall = CreateStall(placement.mName);
            stall->SetCell(placement.mX, placement.mY);
            AddWidget(stall);
        }
        for (const GridPoint& cell : mGridDefinition->mTrashCans)
            AddWidget(new TrashCan(cell.mX, cell.mY));
        const std::vector<std::vector<int>>& cells = mGridDefinition->mCells;
        // Only one office is created. The scan goes column by column, so an office cell at (2, 5)
        // wins over one at (3, 0).
        bool placed = false;
        for (size_t x = 0; x < cells.size() && !placed; ++x)
            for (size_t y = 0; y < cells[x].size() && !placed; ++y)
                if (cells[x][y] == CELL_OFFICE) {
                    mOffice = new Office(int(x), int(y), mLevelDefinition ? mLevelDefinition->mWorkers : 0);
                    AddWidget(mOffice);
                    placed = true;
                }
    }
    mReady = true;
}

bool Grid::IsFeatureEnabled(const std::wstring& feature) const
{
    return !mLevelDefinition || mLevelDefinition->mDisabledFeatures.count(feature) == 0;
}

void Grid::AttachItem(GridItem* item)
{
    item->mGridManager = mGridManager;
    item->mGoalTracker = mGoalTracker;
}

void Grid::AddWidget(Widget* child)
{
    // Adding a child twice would list it twice, so a child that is already here is ignored.
    if (!child || child->mParent == this)
        return;
    // The lists and the item's links are filled in before the base class takes the child, so
    // anything that call sets off already finds them. Widgets that are not grid items go straight
    // to the base class.
    if (auto* item = dynamic_cast<GridItem*>(child)) {
        mItems.push_back(item);
        AttachItem(item);
        if (auto* stall = dynamic_cast<FoodStall*>(child))
            mFoodStalls.push_back(stall);
        if (auto* can = dynamic_cast<TrashCan*>(child))
            mTrashCanItems.push_back(can);
    }
    AnimationWidget::AddWidget(child);
}

void Grid::RemoveWidget(Widget* child)
{
    // Only a child of this grid touches the bookkeeping. The lists, the highlight and the office
    // pointer are cleared before the base class lets the child go, so none of them outlives it.
    if (child && child->mParent == this) {
        EraseValue(mItems, child);
        if (mHighlightedItem == child)
            mHighlightedItem = nullptr;
        EraseValue(mFoodStalls, child);
        EraseValue(mTrashCanItems, child);
        if (mOffice == child)
            mOffice = nullptr;
        // A plot that leaves in any other way must not stay recorded.
        EraseMapped(mPlots, child);
        EraseMapped(mSmallPlots, child);
    }
    AnimationWidget::RemoveWidget(child);
}

void Grid::MouseDown(int x, int y, int clickCount)
{
    AnimationWidget::MouseDown(x, y, clickCount);
    SetHighlightedItem(nullptr);
    if (gToolbar)
        gToolbar->Reset();
}

void Grid::SetHighlightedItem(GridItem* item)
{
    // The old item loses its highlight even when the same item is passed again; null just clears.
    if (mHighlightedItem)
        mHighlightedItem->RemoveHighlight();
    mHighlightedItem = item;
}

bool Grid::IsFoodStallOnGrid(FoodStall* stall) const
{
    return std::find(mFoodStalls.begin(), mFoodStalls.end(), stall) != mFoodStalls.end();
}

void Grid::ReleaseAllPersons()
{
    // Walks a copy, so that an item entering or leaving mItems meanwhile does not invalidate the
    // iterators.
    const std::vector<GridItem*> items = mItems;
    for (GridItem* item : items)
        item->ReleasePersons();
}

std::vector<FoodStall*> Grid::FindSupplierStalls(const std::vector<std::wstring>& goods) const
{
    std::vector<FoodStall*> found;
    for (FoodStall* stall : mFoodStalls)
        if (!stall->FirstOutputIn(goods).empty())
            found.push_back(stall);
    return found;
}

std::vector<FoodStall*> Grid::FindDrinkWaiterTargets() const
{
    std::vector<FoodStall*> found;
    // A stall that already has a waiter is left out, which keeps a second one from being sent to
    // it.
    for (FoodStall* stall : mFoodStalls)
        if (stall->IsThirsty() && !stall->HasPersonNamed(L"drink-waiter"))
            found.push_back(stall);
    return found;
}

std::vector<FoodStall*> Grid::FindJudgerTargets(int rank) const
{
    std::vector<FoodStall*> found;
    for (FoodStall* stall : mFoodStalls)
        if (stall->IsEligibleForJudger(rank) && !stall->HasPersonNamed(L"judger"))
            found.push_back(stall);
    return found;
}

void Grid::ChangeCustomers(int delta)
{
    mCustomers += delta;
    // The goal engine hears of growth in the peak, not of the current count. With 8 customers and
    // a peak of 10, adding 3 makes 11 and reports 1; a departure reports 0.
    const int before = mMaxCustomers;
    mMaxCustomers = std::max(mMaxCustomers, mCustomers);
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"achieve", L"customer", L"type", mMaxCustomers - before);
}

void Grid::AddPlot(int x, int y, Stall* formerStall)
{
    AddSite(mPlots, new Plot(x, y), formerStall);
}

void Grid::ReplacePlot(int x, int y, Stall* stall)
{
    ReplaceSite(mPlots, x, y, stall);
}

void Grid::AddSmallPlot(int x, int y, TrashCan* formerCan)
{
    AddSite(mSmallPlots, new SmallPlot(x, y), formerCan);
}

void Grid::ReplaceSmallPlot(int x, int y, TrashCan* can)
{
    ReplaceSite(mSmallPlots, x, y, can);
}

void Grid::SetInfoVariables(Animator* script)
{
    script->SetVariableInt(L"cannot-add-worker", AddWorker::ListReasons().empty() ? 0 : 1);
}
