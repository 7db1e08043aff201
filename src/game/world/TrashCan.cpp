/*
 * Keeps a can's dirt, its sprite frame and its full flag in step with the grid's tally of cans
 * that are not full. Joining the grid adds one to that tally, filling up takes it away, cleaning a
 * full can gives it back, and leaving takes it away only if the can is not full. Fill turns dirt
 * into frames one at a time, and Clean resets dirt and frame together. The grid and the goal
 * tracker may both be absent, so each use is guarded.
 */
#include "game/world/TrashCan.h"


#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/world/GoalTracker.h"
#include "game/world/Action.h"
#include "game/world/Grid.h"
#include "game/world/Office.h"
#include "game/world/PlayerCash.h"
#include "game/world/Worker.h"
#include "game/world/WorldImages.h"
#include "resources/Constants.h"

TrashCan::TrashCan(int cellX, int cellY) : GridItem(L"trashcan", L"trashcan_toolbar", true)
{
    mDirtinessRate = gRealConstantMap().Get(L"trash_dirtiness_rate");
    mCellX = cellX;
    mCellY = cellY;
    MakeCentredSprite(FindWorldImage(L"trashcan"));
}

void TrashCan::AddedToManager(WidgetManager* manager)
{
    MoveRootToCell();
    GridItem::AddedToManager(manager);
    SetDepth(MakeDrawOrderKey(mCellX, mCellY, true));
    mAccessX = mCellX;
    // The access cell is the neighbour with the next higher y: a can at (4, 2) gets (4, 3).
    mAccessY = mCellY + 1;
    if (mSprite)
        AddWorkerIndicator(this, mSprite, mCellX, mCellY, L"trashcan_worker_mark_x", L"trashcan_worker_mark_y");
}

void TrashCan::AddedToGrid()
{
    Log(FormatString(L"%X TrashCan::AddedToGrid %d", unsigned(mId), mFull ? 1 : 0));
    GridItem::AddedToGrid();
    if (gGrid) {
        gGrid->ChangeNonFullTrashCans(1);
        gGrid->ReplaceSmallPlot(mCellX, mCellY, this);
    }
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"own", L"trashcan", L"trashcan", 1);
}

void TrashCan::RemovedFromGrid()
{
    Log(FormatString(L"%X TrashCan::RemovedFromGrid %d", unsigned(mId), mFull ? 1 : 0));
    if (gGrid) {
        // A full can leaving changes no count, but the trash appeal must be weighed again:
        // without it the last, full can would leave the full-trash appeal behind.
        gGrid->ChangeNonFullTrashCans(mFull ? 0 : -1);
        gGrid->AddSmallPlot(mCellX, mCellY, this);
    }
    if (mGoalTracker)
        mGoalTracker->ReportGoalEvent(L"own", L"trashcan", L"trashcan", -1);
    GridItem::RemovedFromGrid();
}

int TrashCan::GetDrawOrderKey()
{
    return MakeDrawOrderKey(mCellX, mCellY, true);
}

void TrashCan::Fill(float amount)
{
    if (mFull || !mSprite)
        return;
    mDirt += amount;
    if (mDirt < mDirtinessRate)
        return;
    // The surplus carries over, and one call advances at most one frame. With a rate of 10, a dirt
    // of 8 plus 5 gives 13, so the frame moves on once and 3 stays for the next call.
    mDirt -= mDirtinessRate;
    mSprite->SetFrame(mSprite->mFrame + 1);
    if (mSprite->mFrame != gIntConstantMap().Get(L"full_trash_frame"))
        return;
    Log(FormatString(L"%X TrashCan::Fill", unsigned(mId)));
    mSprite->CycleFrames(gRealConstantMap().Get(L"full_trash_animation_rate"), 0, 1, mSprite->mFrame, -1, 0);
    // From here on Fill returns at its first test, so the tally drops once per filling.
    mFull = true;
    if (gGrid)
        gGrid->ChangeNonFullTrashCans(-1);
    if (mGoalTracker)
        mGoalTracker->PlaySound(L"flies");
}

void TrashCan::Clean()
{
    Log(FormatString(L"%X TrashCan::Clean", unsigned(mId)));
    if (mSprite) {
        mSprite->CycleFrames(0, 0, 1, 0, -1, 0);
        mSprite->SetFrame(0);
    }
    mDirt = 0;
    // Only a full can gave up its place in the tally; cleaning a half-filled one must not add a
    // second.
    if (mFull) {
        if (gGrid)
            gGrid->ChangeNonFullTrashCans(1);
        mFull = false;
    }
    if (mGoalTracker)
        mGoalTracker->PlaySound(L"clean_trash");
}

void TrashCan::SetInfoVariables(Animator* script)
{
    GridItem::SetInfoVariables(script);
    // The script variable is 1 as soon as there is at least one worker reason, and 0 when the list
    // is empty.
    script->SetVariableInt(L"cannot-clean-trash", ListWorkerReasons().empty() ? 0 : 1);
}

PurchaseCheck TrashCan::CheckPurchase()
{
    PurchaseCheck check;
    check.mAffordable = GetPlayerCash() >= gIntConstantMap().Get(L"trashcan_price");
    check.mWorkerAvailable = AvailableWorkers() > 0;
    return check;
}

std::vector<std::wstring> TrashCan::ListPurchaseReasons()
{
    return ::ListPurchaseReasons(CheckPurchase(), L"cannot_afford_trashcan");
}
