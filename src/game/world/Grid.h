#pragma once
// The play field of one level: an animated widget that shows the level's background,
// plays its background script and owns every grid item and person as its children;
// it keeps the lists the world asks about, the fair's appeal, the trash and customer
// timers and the level's counters. As static members: the mapping between cells and
// screen pixels and the walk graph with its path query (GridGeometry.cpp, WalkGraph.cpp).
// The per-frame simulation is in GridSimulation.cpp.

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "game/world/GridDefinition.h"
#include "graphics/Matrix4x4.h"
#include "graphics/Rect.h"

// The grid matrix (the identity until Grid::LoadTransform) and its inverse (all zero until then).
Matrix4x4& gGridMatrix();
Matrix4x4& gInverseGridMatrix();

// The screen point of a cell, each coordinate truncated toward zero.
Point GridToScreen(int x, int y);
// The cell under a screen point, rounded half up; (-1, -1) when either coordinate is
// negative. There is no upper bound: the cell may lie outside the map.
GridPoint ScreenToGrid(float x, float y);
// Screen y x 10000 + screen x (of the cell's screen point when isCell): the depth of
// everything on the grid, lower on the screen drawn later, left before right.
int MakeDrawOrderKey(int x, int y, bool isCell);

// The walk graph of the layout built last: the nodes in build order, each node cell's
// index, the next node on the best route from i to j (-1 for none and on the diagonal),
// and the background name of the layout (empty while no finished graph is stored).
std::vector<GridPoint>& gWalkNodes();
std::map<GridPoint, int>& gWalkNodeIndex();
std::vector<std::vector<int>>& gWalkNextHop();
std::wstring& gWalkGraphName();

// Route costs: 10 a straight cell step, 14 a diagonal one, 1 more per node passed through.
constexpr int kWalkStraightCost = 10;
constexpr int kWalkDiagonalCost = 14;
constexpr int kNoWalkRoute = 536870911;  // twice this plus 1 still fits an int

class FoodStall;
class GoalTracker;
class GridItem;
class GridManager;
class InteractiveMenu;
class Office;
class Plot;
class SmallPlot;
class Stall;
class TrashCan;
struct LevelDefinition;

// Per stall-upgrade appeal bookkeeping: each part is kept as what it has added.
struct UpgradeStats {
    int mCount = 0;        // food stalls of this upgrade on the grid
    int mAppealShare = 0;  // what mCount has added to the appeal
    int mStocked = 0;      // those of them with goods in stock
    int mPenalty = 0;      // 0, or -1 while there are some and none has stock
};

class Grid : public AnimationWidget {
public:
    Grid(InteractiveMenu* owner, int level);
    ~Grid() override;

    void AddWidget(Widget* child) override;
    void RemoveWidget(Widget* child) override;
    void OnUpdateFrame(float steps) override;
    void MouseDown(int x, int y, int clickCount) override;
    void AddedToManager(WidgetManager* manager) override;
    virtual void OnItemAdded(GridItem* item) { (void)item; }
    virtual bool IsFeatureEnabled(const std::wstring& feature) const;

    void SetHighlightedItem(GridItem* item);
    bool IsFoodStallOnGrid(FoodStall* stall) const;
    void ReleaseAllPersons();
    std::vector<TrashCan*> GetTrashCans() const { return mTrashCanItems; }
    std::vector<FoodStall*> FindSupplierStalls(const std::vector<std::wstring>& goods) const;
    std::vector<FoodStall*> FindDrinkWaiterTargets() const;
    std::vector<FoodStall*> FindJudgerTargets(int rank) const;
    void ChangeCustomers(int delta);
    void ChangeAppeal(int delta) { mAppeal += delta; }
    void ChangeUpgradeCount(const std::wstring& upgrade, int delta);
    void ChangeStockedCount(const std::wstring& upgrade, int delta);
    void ChangeNonFullTrashCans(int delta);
    void AddPlot(int x, int y, Stall* formerStall);
    void ReplacePlot(int x, int y, Stall* stall);
    void AddSmallPlot(int x, int y, TrashCan* formerCan);
    void ReplaceSmallPlot(int x, int y, TrashCan* can);
    void SetInfoVariables(Animator* script);
    // Hands the item the level screen's notice interface and goal tracker.
    void AttachItem(GridItem* item);

    GridManager* mGridManager = nullptr;
    GoalTracker* mGoalTracker = nullptr;
    Office* mOffice = nullptr;
    int mMiles = 0;
    int mTeardowns = 0;
    int mTotalMoney = 0;
    int mMaxCustomers = 0;
    int mCustomers = 0;
    int mAcres = 0;
    int mCleanups = 0;
    int mJudgings = 0;
    std::vector<GridItem*> mItems;
    std::vector<FoodStall*> mFoodStalls;
    std::vector<TrashCan*> mTrashCanItems;
    GridItem* mHighlightedItem = nullptr;
    const GridDefinition* mGridDefinition = nullptr;
    const LevelDefinition* mLevelDefinition = nullptr;
    std::vector<GridPoint> mSpawnPoints;
    std::map<GridPoint, Plot*> mPlots;
    std::map<GridPoint, SmallPlot*> mSmallPlots;
    std::map<std::wstring, UpgradeStats> mUpgradeStats;
    int mLevel = 0;
    bool mReady = false;
    int mAppeal = 0;
    float mSpawnTimer = 1.0f;
    float mSpawnRate = 0;
    float mTrashFillRate = 0;
    float mTrashTimer = 0;
    int mNonFullTrashCans = 0;
    int mTrashCanAppeal = 0;

    // Level end (LevelEnd.cpp): one achievement of the player, the level's counters into
    // the lifetime achievements, and the level-complete animations (the grid's one returned).
    static bool RecordAchievement(const std::wstring& name, int value, bool accumulate, bool medals);
    bool FoldLifetimeStats();
    AnimationWidget* PlayLevelCompleteAnimations(bool expert);

    // The grid matrix from the real constants "grid_xx", "grid_xy", "grid_x", "grid_yx",
    // "grid_yy" and "grid_y", and its inverse.
    static void LoadTransform();
    // Builds the walk graph of the level's layout unless it is the one stored (same
    // background, same cell map). Another thread may set the cancel flag: the build then
    // stops before its next pass and leaves no graph, so the next call builds again.
    static void BuildWalkGraph(int level, const std::atomic<bool>* cancel);
    // The waypoints from one cell to another, both ends included. A cell that is no node,
    // or a pair no route joins, gives the straight route (from, to), logged once a pair.
    static std::vector<GridPoint> FindPath(const GridPoint& from, const GridPoint& to);

private:
    // Adds a plot or small plot and records it by its cell.
    template <typename Site>
    void AddSite(std::map<GridPoint, Site*>& sites, Site* site, GridItem* former);
    // The site recorded at the cell leaves for item; nothing is removed when none is.
    template <typename Site>
    void ReplaceSite(std::map<GridPoint, Site*>& sites, int x, int y, GridItem* item);
    void SpawnCustomer();
    void FillTrash(float steps);
};

// The grid of the level being played; null otherwise.
extern Grid* gGrid;
