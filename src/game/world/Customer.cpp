/*
 * Runs a visitor as a small state machine: walking to the stall, waiting, leaving. OnArrived moves
 * it from walking to waiting and removes it once it is home; OnUpdate counts down the wait and
 * makes the sale; Leave is the one way into the last state. The grid's customer count follows the
 * widget's time in the manager.
 */
#include "game/world/Customer.h"

#include "base/Random.h"
#include "base/StringUtils.h"
#include "game/world/FoodStall.h"
#include "game/world/Grid.h"
#include "game/world/WorldImages.h"
#include "resources/Constants.h"

Customer::Customer(int spawnX, int spawnY, FoodStall* stall)
    : Person(L"customer", spawnX, spawnY), mSpawnX(spawnX), mSpawnY(spawnY), mStall(stall)
{
    // Two draws in two statements: the sex first, then the letter.
    const bool female = GetRandomInt(2) != 0;
    // A draw of 1 gives 'b', so a female customer becomes "female_b" and starts with the picture
    // "female_b_walk01".
    const wchar_t letter = wchar_t(L'a' + GetRandomInt(3));
    mLook = FormatString(female ? L"female_%c" : L"male_%c", letter);
    SetVariable(L"name", mLook);
    SetImage(FindWorldImage(mLook + L"_walk01"));
    mSpeed = gRealConstantMap().Get(L"customer_walk_speed");
    mAnimRate = gRealConstantMap().Get(L"customer_walk_rate");
    mState = kWalkingToStall;
    JoinItem(stall);
    WalkTo(stall, stall->mAccessX, stall->mAccessY);
}

Customer::~Customer() = default;

void Customer::AddedToManager(WidgetManager* manager)
{
    Person::AddedToManager(manager);
    if (gGrid)
        gGrid->ChangeCustomers(1);
}

void Customer::RemovedFromManager(WidgetManager* manager)
{
    if (gGrid)
        gGrid->ChangeCustomers(-1);
    Person::RemovedFromManager(manager);
}

void Customer::OnArrived(GridItem* target, bool targetRemoved)
{
    (void)target;
    if (mState == kWalkingToStall && !targetRemoved) {
        // Watched again while waiting, so that the stall's removal reaches the customer.
        mTarget = mStall;
        JoinItem(mStall);
        mStall->OnCustomerArrived();
        PlayByName(L"customer_idle");
        mPurchaseCountdown = gIntConstantMap().Get(L"customer_purchase_time");
        mState = kWaiting;
    } else if (mState == kWalkingToStall || mState == kWaiting) {
        // The pointer is cleared first so that Leave does not call LeaveItem on a stall that has
        // gone.
        if (targetRemoved)
            mStall = nullptr;
        Leave();
    } else {
        RemoveSelf();
    }
}

void Customer::OnUpdate()
{
    Person::OnUpdate();
    if (mState != kWaiting || !mStall)
        return;
    // The stall is asked afresh at each update, since other customers or a delivery may have
    // emptied it during the wait.
    if (!mStall->IsEligibleForCustomer(false)) {
        Leave();
        return;
    }
    // A purchase time of 50 sells on the 50th waiting update.
    if (--mPurchaseCountdown != 0)
        return;
    mStall->Sell();
    // Set before Leave, which picks the "_walk02" picture by it.
    mCarrying = true;
    mSpeed = gRealConstantMap().Get(L"customer_carrying_speed");
    mAnimRate = gRealConstantMap().Get(L"customer_carrying_rate");
    Leave();
}

void Customer::Leave()
{
    if (mState == kWaiting)
        PlayByName(L"customer_idle_done");
    mState = kLeaving;
    if (mStall)
        LeaveItem(mStall);
    mStall = nullptr;  // never read again, and it may go while the customer walks home
    SetImage(FindWorldImage(mLook + (mCarrying ? L"_walk02" : L"_walk01")));
    WalkTo(nullptr, mSpawnX, mSpawnY);
}
