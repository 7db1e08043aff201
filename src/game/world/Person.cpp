/*
 * Walks a person over the grid along a planned path, one straight leg at a time. WalkTo plans the
 * path, NextLeg starts the move to the next waypoint, and OnUpdateFrame calls NextLeg again when
 * that move has ended, until OnArrived is called at the last cell. Persons and grid items point at
 * each other, so joining, leaving and removal must update both sides.
 */
#include "game/world/Person.h"

#include <algorithm>
#include <cstdlib>

#include "base/Log.h"
#include "base/Random.h"
#include "base/StringUtils.h"
#include "game/world/Grid.h"
#include "game/world/GridItem.h"
#include "game/world/TruncateToInt.h"
#include "game/world/WorldImages.h"
#include "graphics/Image.h"
#include "resources/Constants.h"

namespace {

int ColumnsOf(const Image* image)
{
    // At least one column is reported even without an image, because NextLeg takes a remainder by
    // this number.
    return image ? std::max(image->mNumCols, 1) : 1;
}

int CellsOf(const Image* image)
{
    return image ? std::max(image->mNumCols, 1) * std::max(image->mNumRows, 1) : 0;
}

}  // namespace

Person::Person(const std::wstring& name, int cellX, int cellY) : AnimationWidget(std::wstring(), 0, 0, false), mName(name)
{
    mRelativeSpeedX = gRealConstantMap().Get(L"relative_speed_x");
    mSpeedVariance = GetRandomFloat(gRealConstantMap().Get(L"walking_speed_variance"));
    mOffsetY = gIntConstantMap().Get(L"person_offset_y");
    mIsWorker = name != L"customer";
    SetImage(FindWorldImage(L"worker_walk01"));
    // The image has one row of frames for each facing; row 4 is the one FacingOf gives for
    // standing still.
    SetFrame(4 * ColumnsOf(mImage));
    SetCell(cellX, cellY, nullptr);
    Log(FormatString(L"Created person %s at %X", mName.c_str(), unsigned(mId)));
}

Person::~Person()
{
    // RemovedFromManager empties mItems, so this loop has work only for a person deleted without
    // passing through it.
    for (GridItem* item : mItems)
        item->RemovePerson(this);
}

int Person::FacingOf(int dx, int dy)
{
    static const int kFacing[3][3] = {
        {7, 6, 5},  // dx < 0; dy < 0, = 0, > 0
        {0, 4, 4},  // dx = 0
        {1, 2, 3},  // dx > 0
    };
    const int column = dx < 0 ? 0 : dx == 0 ? 1 : 2;
    const int row = dy < 0 ? 0 : dy == 0 ? 1 : 2;
    return kFacing[column][row];
}

FPoint Person::PlacementOf(int x, int y) const
{
    const Point screen = GridToScreen(x, y);
    // Turns the cell's screen point into the image's top left corner. With width 40, height 60 and
    // offset 5, the point (200, 100) gives (180, 45).
    return FPoint(float(screen.mX - mWidth / 2), float(screen.mY + mOffsetY - mHeight));
}

void Person::JoinItem(GridItem* item)
{
    if (!item || std::find(mItems.begin(), mItems.end(), item) != mItems.end())
        return;
    mItems.push_back(item);
    item->AddPerson(this);
}

void Person::LeaveItem(GridItem* item)
{
    auto it = std::find(mItems.begin(), mItems.end(), item);
    if (it == mItems.end())
        return;
    // The item is erased before it is told, so a call back into LeaveItem finds nothing and ends.
    mItems.erase(it);
    item->RemovePerson(this);
}

std::pair<int, int> Person::GetCell()
{
    const float s = mScaleY;
    // Undoes PlacementOf to find the feet: at scale 1, a top of 45 with height 60 and offset 5
    // gives 100 again. The scale terms allow for an image shrunk or grown about its centre.
    const float feetY = mY + (1 - s) * float(mHeight) / 2 + float(TruncateToInt(float(mHeight) * s)) - float(mOffsetY);
    const GridPoint cell = ScreenToGrid(mX + float(mWidth) / 2, feetY);
    return {cell.mX, cell.mY};
}

void Person::SetCell(int x, int y, Person* other)
{
    mCellX = x;
    mCellY = y;
    const FPoint place = PlacementOf(x, y);
    Move(place.mX, place.mY, kKeepValue, 0, 0, 0, false, 0);
    mDepth = MakeDrawOrderKey(x, y, true);
    // The old waypoints began at another cell, so a walk under way is planned again to the same
    // end.
    if (mWalking && !mPath.empty())
        WalkTo(mTarget, mPath.back().first, mPath.back().second);
    if (other) {
        Move(other->mX, other->mY, kKeepValue, 0, 0, 0, false, 0);
        // The frame is copied only between images with equally many cells, since otherwise the
        // number could lie outside this image.
        if (CellsOf(mImage) == CellsOf(other->mImage))
            SetFrame(other->mFrame);
    }
}

void Person::WalkTo(GridItem* target, int cellX, int cellY)
{
    mTarget = target;
    mWalking = 1;
    // During a leg mCellX and mCellY still name the cell it began at, so the new path starts from
    // where the person is seen.
    if (IsAnimating()) {
        const std::pair<int, int> cell = GetCell();
        mCellX = cell.first;
        mCellY = cell.second;
    }
    mPath.clear();
    for (const GridPoint& point : Grid::FindPath(GridPoint{mCellX, mCellY}, GridPoint{cellX, cellY}))
        mPath.emplace_back(point.mX, point.mY);
    mLegIndex = 0;
    // Without a parent the first leg waits for OnUpdateFrame. A path of a single cell arrives at
    // once, and OnArrived would otherwise run before the person has joined its parent.
    mLegPending = mParent == nullptr;
    if (!mLegPending)
        NextLeg();
}

void Person::NextLeg()
{
    mLegPending = false;
    for (;;) {
        if (mLegIndex < 0 || size_t(mLegIndex) >= mPath.size()) {
            // Only a person that was never given a path gets here.
            mWalking = 0;
            return;
        }
        mCellX = mPath[size_t(mLegIndex)].first;
        mCellY = mPath[size_t(mLegIndex)].second;
        ++mLegIndex;
        if (size_t(mLegIndex) == mPath.size()) {
            // The walk's state is cleared before OnArrived, so a new WalkTo made from there is not
            // wiped out afterwards.
            mWalking = 0;
            GridItem* former = mTarget;
            mTarget = nullptr;
            if (former)
                LeaveItem(former);
            OnArrived(former, false);
            return;
        }
        const int dx = mPath[size_t(mLegIndex)].first - mCellX;
        const int dy = mPath[size_t(mLegIndex)].second - mCellY;
        mLegLength = std::abs(dx) + std::abs(dy);
        if (mLegLength == 0)
            continue;  // two equal waypoints: nothing to walk
        const int facing = FacingOf(dx, dy);
        const int columns = ColumnsOf(mImage);
        // The step within the walk cycle survives a turn: with 8 columns, frame 19 is column 3,
        // and facing 5 makes it 3 + 40 = 43, inside the cycle 40 to 47.
        SetFrame(mFrame % columns + columns * facing);
        CycleFrames(mAnimRate, 0, 1, columns * facing, columns * (facing + 1) - 1, 0);
        // Speed is weighted by direction: with a total of 2 and a relative speed of 0.5, a leg
        // along x runs at 1, along y at 2, and an even diagonal at 1.5.
        const float speed = (mSpeed + mSpeedVariance) * (mRelativeSpeedX * float(std::abs(dx)) + float(std::abs(dy))) /
                            float(mLegLength);
        const FPoint place = PlacementOf(mPath[size_t(mLegIndex)].first, mPath[size_t(mLegIndex)].second);
        Move(place.mX, place.mY, kKeepValue, 0, 0, 0, false, speed);
        return;
    }
}

void Person::OnUpdateFrame(float steps)
{
    AnimationWidget::OnUpdateFrame(steps);
    if (mLegPending && mParent) {
        NextLeg();
        return;
    }
    if (mWalking && !IsAnimating()) {
        if (mIsWorker && gGrid)
            gGrid->mMiles += mLegLength;
        NextLeg();
    }
}

void Person::OnUpdate()
{
    AnimationWidget::OnUpdate();
    if (!mWalking)
        return;
    const float s = mScaleY;
    const float feetY = mY + (1 - s) * float(mHeight) / 2 + float(TruncateToInt(float(mHeight) * s)) - float(mOffsetY);
    const int key = MakeDrawOrderKey(TruncateToInt(mX), TruncateToInt(feetY), false);
    if (key != mDepth) {
        mDepth = key;
        if (mParent)
            mParent->BringToFront(this);
    }
}

void Person::OnItemRemoved(GridItem* item)
{
    LeaveItem(item);
    const std::pair<int, int> cell = GetCell();
    mCellX = cell.first;
    mCellY = cell.second;
    if (item == mTarget) {
        // The item is going: the kind learns of it here and must not keep it.
        mTarget = nullptr;
        OnArrived(item, true);
    }
}

void Person::RemovedFromManager(WidgetManager* manager)
{
    Log(FormatString(L"Removed person %s at %X", mName.c_str(), unsigned(mId)));
    // LeaveItem would erase from the list being walked, so the items are told directly and the
    // list is cleared afterwards.
    for (GridItem* item : mItems)
        item->RemovePerson(this);
    mItems.clear();
    AnimationWidget::RemovedFromManager(manager);
}
