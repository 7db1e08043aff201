#pragma once
// Everyone who walks on the grid (customers, stall attendants, workers): the cell it
// stands on, a walk along the walk graph one straight leg at a time with one of eight
// facings of its walk sheet, a depth that follows its feet, the distance workers walk,
// and two-way links with the grid items it is attached to.

#include <string>
#include <utility>
#include <vector>

#include "animation/Animation.h"

class GridItem;

class Person : public AnimationWidget {
public:
    Person(const std::wstring& name, int cellX, int cellY);
    ~Person() override;

    void OnUpdate() override;
    void OnUpdateFrame(float steps) override;
    void RemovedFromManager(WidgetManager* manager) override;

    virtual void WalkTo(GridItem* target, int cellX, int cellY);
    virtual void OnItemRemoved(GridItem* item);
    virtual void OnArrived(GridItem* target, bool targetRemoved) { (void)target, (void)targetRemoved; }

    void JoinItem(GridItem* item);
    void LeaveItem(GridItem* item);
    std::pair<int, int> GetCell();
    void SetCell(int x, int y, Person* other);
    void NextLeg();

    // The walk-sheet row of a leg's cell step (y grows downwards).
    static int FacingOf(int dx, int dy);

    std::wstring mName;
    int mCellX = 0;
    int mCellY = 0;
    std::vector<std::pair<int, int>> mPath;
    int mLegIndex = 0;
    int mWalking = 0;
    GridItem* mTarget = nullptr;
    float mSpeed = 0;
    float mAnimRate = 0;
    float mRelativeSpeedX = 0;
    float mSpeedVariance = 0;
    int mOffsetY = 0;
    bool mIsWorker = false;
    int mLegLength = 0;
    std::vector<GridItem*> mItems;

private:
    // Top-left that puts the feet point on the cell's screen point.
    FPoint PlacementOf(int x, int y) const;
    bool mLegPending = false;  // a walk planned before the person joined the tree
};
