/*
 * Keeps a stall's stock and turns inputs into outputs over time, selling them to customers or
 * handing them to workers. OnUpdateFrame advances the craft timer while CanCraft allows it; a
 * finished cycle fills the output stock, uses up inputs and refreshes the missing-inputs sign. The
 * signs hold state as well as showing it: a non-null mThirstySign means thirsty, and that stops
 * both crafting and serving. mHasStock remembers what the grid was last told, so changes of stock
 * must be followed by UpdateHasStock to keep the grid's counts right. The server is a separate
 * person on the grid that shows whether work goes on.
 */
#include "game/world/FoodStall.h"

#include <algorithm>

#include "base/Random.h"
#include "base/StringUtils.h"
#include "game/world/Action.h"
#include "game/world/FormatMoney.h"
#include "game/world/GoalTracker.h"
#include "game/world/Grid.h"
#include "game/world/Office.h"
#include "game/world/Signboard.h"
#include "game/world/Toolbar.h"
#include "game/world/TruncateToInt.h"
#include "game/world/Worker.h"
#include "game/world/WorldImages.h"
#include "resources/Constants.h"

namespace {

// Looks without inserting, so asking for an unknown good gives 0 and adds no empty entry to the
// stock.
int CountIn(const std::map<std::wstring, int>& stock, const std::wstring& good)
{
    auto it = stock.find(good);
    return it == stock.end() ? 0 : it->second;
}

void RefreshToolbar(int id)
{
    if (gToolbar)
        gToolbar->RefreshItem(id);
}

}  // namespace

FoodStall::FoodStall(const std::wstring& name) : Stall(name)
{
    mToolbarScript = L"specific_stall_info";
    mGoalDesirability = gRealConstantMap().Get(L"goal_desirability");
}

int FoodStall::OutputCount(const std::wstring& good) const
{
    return CountIn(mOutputStock, good);
}

int FoodStall::InputCount(const std::wstring& good) const
{
    return CountIn(mInputStock, good);
}

std::map<std::wstring, int> FoodStall::InputNeeds() const
{
    // A good listed twice needs two of it for a cycle.
    std::map<std::wstring, int> needs;
    for (const std::wstring& good : GetInputs())
        ++needs[good];
    return needs;
}

int FoodStall::GetPrice(int basePrice) const
{
    if (mJudgeRank < 0)
        return basePrice;
    // Adding a half before the cut rounds to the nearest whole: a base price of 10 with a
    // multiplier of 1.25 gives 12.5, then 13.0, so 13.
    return TruncateToInt(double(mPriceMultiplier * float(basePrice) + 0.5f));
}

bool FoodStall::CanCraft() const
{
    // An action on the stall, such as an upgrade, halts crafting for as long as it is linked.
    if (mThirstySign || mAction)
        return false;
    for (const auto& [good, need] : InputNeeds()) {
        if (InputCount(good) < need)
            return false;
    }
    // One output with room is enough to go on; the full ones are capped when the cycle completes.
    // A stall without outputs never crafts, while one without inputs passes the loop above.
    for (const std::wstring& good : GetOutputs()) {
        if (OutputCount(good) < kMaxStock)
            return true;
    }
    return false;
}

bool FoodStall::HasStock() const
{
    if (mThirstySign)
        return false;
    for (const auto& entry : mOutputStock) {
        if (entry.second >= 1)
            return true;
    }
    return false;
}

bool FoodStall::IsEligibleForCustomer(bool strict) const
{
    if (mUpgrade->mDesirability == 0.0f || mThirstySign)
        return false;
    int total = 0;
    for (const auto& entry : mOutputStock)
        total += entry.second;
    // With a single good left, the strict check limits the crowd: two customers at the stall still
    // allow another, three do not. With two or more goods the crowd is not counted.
    if (strict && total == 1) {
        const int customers = int(std::count_if(mPersons.begin(), mPersons.end(),
                                                 [](const Person* p) { return p->mName == L"customer"; }));
        return customers < 3;
    }
    return total > 0;
}

bool FoodStall::IsEligibleForJudger(int rank) const
{
    // A judger comes only when its rank differs from the one the stall holds, and only while no
    // other judger is there.
    return mUpgrade->mDesirability != 0.0f && HasStock() && mJudgeRank != rank && !HasPersonNamed(L"judger");
}

float FoodStall::GetDesirability(const std::set<std::wstring>& wanted) const
{
    // A single wanted output is enough, and the goal value then replaces the upgrade's own rather
    // than adding to it.
    for (const std::wstring& good : GetOutputs()) {
        if (wanted.count(good))
            return mGoalDesirability;
    }
    return mUpgrade->mDesirability;
}

std::wstring FoodStall::FirstOutputIn(const std::vector<std::wstring>& goods) const
{
    for (const std::wstring& good : GetOutputs()) {
        if (std::find(goods.begin(), goods.end(), good) != goods.end())
            return good;
    }
    return std::wstring();
}

void FoodStall::UpdateHasStock()
{
    const bool now = HasStock();
    // The grid hears only of changes. Reporting the same state twice would count one stall twice.
    if (now == mHasStock)
        return;
    mHasStock = now;
    if (gGrid)
        gGrid->ChangeStockedCount(mUpgrade->mName, now ? 1 : -1);
}

int FoodStall::TakeOutput(const std::wstring& good, int n)
{
    int& count = mOutputStock[good];
    // Gives at most what is there: asked for 5 with 3 in stock it hands over 3, and a negative
    // request gives 0.
    const int taken = std::clamp(n, 0, count);
    count -= taken;
    RefreshToolbar(mId);
    if (taken > 0 && mGoalTracker)
        mGoalTracker->PlaySound(L"pick_up_inventory");
    // Taking goods can only end the stocked state, so a stall not counted as stocked needs no
    // check.
    if (mHasStock)
        UpdateHasStock();
    return taken;
}

void FoodStall::AddInput(const std::wstring& good, int n)
{
    int& count = mInputStock[good];
    // Whatever goes over kMaxStock is lost, and a negative delivery counts as nothing.
    count = std::clamp(count + std::max(n, 0), 0, kMaxStock);
    UpdateMissingInputsSign(false);
    RefreshToolbar(mId);
}

void FoodStall::Sell()
{
    // Each kind in stock is listed once whatever its count, so the draw is among kinds and not
    // among single goods.
    std::vector<std::wstring> inStock;
    for (const auto& [good, count] : mOutputStock) {
        if (count > 0)
            inStock.push_back(good);
    }
    if (inStock.empty())
        return;
    const std::wstring good = inStock[size_t(GetRandomInt(int(inStock.size())))];
    --mOutputStock[good];
    if (mHasStock)
        UpdateHasStock();
    // The commodity's base price passes through GetPrice, so a judge's bonus raises what the sale
    // earns.
    const int price = GetPrice(gGameData().FindCommodity(good).mPrice);
    if (mGoalTracker) {
        mGoalTracker->ReportGoalEvent(L"sell", good, L"commodity", 1);
        mGoalTracker->AddCash(price);
    }
    if (mFrontWidget) {
        auto* popup =
            new AnimationWidget(L"purchased_commodity", mFrontWidget->mWidth / 2, mFrontWidget->mHeight / 2, true);
        popup->SetVariable(L"cash", FormatMoney(price));
        mFrontWidget->AddWidget(popup);
    }
    RefreshToolbar(mId);
}

void FoodStall::OnCustomerArrived()
{
    // The non-strict check is used because the arriving customer is already among the stall's
    // persons and would count against itself.
    if (IsEligibleForCustomer(false) && mServer)
        mServer->PlayTransaction();
}

DynamicWidget* FoodStall::MakeSign(const std::wstring& image, int cellsWide)
{
    Image* picture = FindWorldImage(image);
    const int frontWidth = mFrontWidget ? mFrontWidget->mWidth : 0;
    const int frontHeight = mFrontWidget ? mFrontWidget->mHeight : 0;
    // Centres the sign on the front: with a front 120 wide and three cells of 20 each, x is 60 -
    // 30 = 30.
    auto* sign = new DynamicWidget(frontWidth / 2 - cellsWide * CellWidthOf(picture) / 2,
                                   frontHeight / 2 + gIntConstantMap().Get(L"icon_dy"), picture, 1.0f);
    if (mFrontWidget)
        mFrontWidget->AddWidget(sign);
    sign->CycleFrames(gRealConstantMap().Get(L"error_sign_rate"), 0, 1, 0, -1, 0);
    return sign;
}

void FoodStall::UpdateMissingInputsSign(bool quiet)
{
    // Stays true for a stall without inputs, which therefore never shows this sign.
    bool complete = true;
    for (const auto& [good, need] : InputNeeds())
        complete = complete && InputCount(good) >= need;
    if (complete) {
        if (mMissingInputsSign) {
            mMissingInputsSign->RemoveSelf();
            mMissingInputsSign = nullptr;
        }
        return;
    }
    // A sign already up stays as it is, so the sound is not played again at every check.
    if (mMissingInputsSign)
        return;
    mMissingInputsSign = MakeSign(L"missing_inputs", 1);
    // Watching the sign lets WidgetRemoved clear the pointer if the sign goes by another way.
    Watch(mMissingInputsSign);
    if (!quiet && mGoalTracker)
        mGoalTracker->PlaySound(L"run_out_of_inventory");
}

void FoodStall::BecomeThirsty()
{
    if (mThirstySign)
        return;
    // At 0 the countdown in OnUpdate rests until a drink raises it again.
    mThirst = 0;
    if (mGoalTracker)
        mGoalTracker->PlaySound(L"cough");
    mThirstySign = MakeSign(L"thirsty", 3);
    Watch(mThirstySign);
    if (gToolbar)
        gToolbar->Restart();
}

void FoodStall::QuenchThirst(int drinkLevel)
{
    if (mThirstySign) {
        mThirstySign->RemoveSelf();
        mThirstySign = nullptr;
    }
    const int base = gIntConstantMap().Get(FormatString(L"thirst_quench_base%d", drinkLevel));
    // The drink adds to what is left: 50 remaining, a base of 100 and a draw of 20 give 170. The
    // base depends on the drink level, so level 2 reads "thirst_quench_base2".
    mThirst += base + GetRandomInt(gIntConstantMap().Get(L"thirst_quench_variance"));
    RefreshToolbar(mId);
    if (mGoalTracker)
        mGoalTracker->PlaySound(L"deliver_drink");
}

void FoodStall::ClearJudgeRank()
{
    // The multiplier and the rank go back together; a rank of -1 makes GetPrice return the base
    // price untouched.
    mPriceMultiplier = 1.0f;
    mJudgeRank = -1;
    if (mJudgeIcon) {
        mJudgeIcon->RemoveSelf();
        mJudgeIcon = nullptr;
    }
}

void FoodStall::SetJudgeRank(int rank)
{
    // Clearing first takes the old icon down, so a second judging does not leave two icons on the
    // front.
    ClearJudgeRank();
    mPriceMultiplier = gRealConstantMap().Get(FormatString(L"judge_bonus%d", rank));
    mJudgeRank = rank;
    Image* icon = FindWorldImage(FormatString(L"judgeranking%d", rank));
    const int frontWidth = mFrontWidget ? mFrontWidget->mWidth : 0;
    const int frontHeight = mFrontWidget ? mFrontWidget->mHeight : 0;
    mJudgeIcon = new PassiveWidget(frontWidth / 2 - CellWidthOf(icon) / 2,
                                   frontHeight / 2 + gIntConstantMap().Get(L"judge_icon_dy"), icon, false);
    mJudgeIcon->mDepth = -1;
    if (mFrontWidget)
        mFrontWidget->AddWidget(mJudgeIcon);
}

bool FoodStall::IsServerWorking() const
{
    return mServer && mServer->mWorking;
}

void FoodStall::CreateSignboard()
{
    // An upgrade calls this again, so the old board is taken down before one with the new goods
    // goes up.
    if (mSignboard) {
        mSignboard->RemoveSelf();
        mSignboard = nullptr;
    }
    // An upgrade that makes nothing has no goods to show and no place for a sign.
    if (GetOutputs().empty())
        return;
    mSignboard = new Signboard(this, GetOutputs());
    Watch(mSignboard);
    if (gGrid)
        gGrid->AddWidget(mSignboard);
}

void FoodStall::WidgetRemoved(int id)
{
    Stall::WidgetRemoved(id);
    // Signs and the sign board may go with their parents first: never keep a stale pointer.
    if (mSignboard && mSignboard->mId == id)
        mSignboard = nullptr;
    if (mThirstySign && mThirstySign->mId == id)
        mThirstySign = nullptr;
    if (mMissingInputsSign && mMissingInputsSign->mId == id)
        mMissingInputsSign = nullptr;
}

void FoodStall::AddedToManager(WidgetManager* manager)
{
    Stall::AddedToManager(manager);
    CreateSignboard();
    // Without the drink stand the thirst stays as it was, and at 0 it never counts down. A stall
    // already thirsty keeps its sign and gets no new countdown.
    if (gGrid && gGrid->IsFeatureEnabled(L"drinkstand") && !mThirstySign)
        mThirst = GetRandomIntInRange(gIntConstantMap().Get(L"thirst_init_min"), gIntConstantMap().Get(L"thirst_init_max"));
    // The present state is passed in so the server's script can start in the right pose.
    mServer = new Server(this, CanCraft());
    if (gGrid)
        gGrid->AddWidget(mServer);
    if (mFrontWidget)
        AddWorkerIndicator(this, mFrontWidget, mCellX + 2, mCellY + 2, L"stall_worker_mark_x", L"stall_worker_mark_y");
    mCraftTime = float(mStallType->mRate);
    mCraftTimer = 0;
    mCraftProgress = 0;
    UpdateMissingInputsSign(true);
}

void FoodStall::RemovedFromManager(WidgetManager* manager)
{
    // The server and the sign board were added to the grid and not to the stall, so they are
    // removed here by hand.
    if (mServer) {
        mServer->RemoveSelf();
        mServer = nullptr;
    }
    if (mSignboard) {
        mSignboard->RemoveSelf();
        mSignboard = nullptr;
    }
    Stall::RemovedFromManager(manager);
}

void FoodStall::AddedToGrid()
{
    Stall::AddedToGrid();
    if (gGrid) {
        gGrid->ChangeUpgradeCount(mUpgrade->mName, 1);
        if (mHasStock)
            gGrid->ChangeStockedCount(mUpgrade->mName, 1);
    }
}

void FoodStall::RemovedFromGrid()
{
    if (gGrid) {
        // Takes back the stocked count only if it was given, mirroring AddedToGrid.
        if (mHasStock)
            gGrid->ChangeStockedCount(mUpgrade->mName, -1);
        gGrid->ChangeUpgradeCount(mUpgrade->mName, -1);
    }
    Stall::RemovedFromGrid();
}

void FoodStall::StartDemolition()
{
    // The server is only hidden; it stays owned until the stall itself is removed.
    if (mServer)
        mServer->SetVisible(false);
}

void FoodStall::SetUpgrade(int level)
{
    // A rank does not carry over to the new upgrade, so the price bonus and the icon go first.
    ClearJudgeRank();
    Stall::SetUpgrade(level);
    // Follows the base call because the board is made from the outputs of the upgrade now in
    // force.
    CreateSignboard();
    mCraftTime = float(mStallType->mRate);
    mCraftTimer = 0;
    mCraftProgress = 0;
    // Quiet, because the new recipe may lack inputs at once and that should show without a sound.
    UpdateMissingInputsSign(true);
}

void FoodStall::OnBuilt()
{
    if (!mSignboard)
        return;
    // The board starts fully transparent and then fades in.
    mSignboard->mOpacity = 0;
    mSignboard->FadeTo(1.0f, 0.04f, false);
}

void FoodStall::OnUpdate()
{
    Stall::OnUpdate();
    // The order of the tests matters: the countdown moves only while the feature is on, and the
    // stall turns thirsty on the step from 1 to 0.
    if (mThirst > 0 && gGrid && gGrid->IsFeatureEnabled(L"thirst") && --mThirst == 0)
        BecomeThirsty();
}

void FoodStall::OnUpdateFrame(float steps)
{
    Stall::OnUpdateFrame(steps);
    const bool can = CanCraft();
    // Told on every frame; SetWorking ignores a repeat.
    if (mServer)
        mServer->SetWorking(can);
    if (can) {
        mCraftTimer += steps;
        // The share of the cycle that is done: 50 steps at a rate of 200 give 0.25. A rate of 0
        // counts as full instead of dividing by zero. While the stall cannot craft, timer and
        // progress hold their values, so the cycle resumes where it stopped.
        mCraftProgress = mStallType->mRate != 0 ? mCraftTimer / float(mStallType->mRate) : 1.0f;
    }
    // Only a cycle that ran completes: a craft time of 0 must not craft while the stall cannot.
    if (!can || mCraftTimer < mCraftTime)
        return;
    for (const std::wstring& good : GetOutputs()) {
        int& count = mOutputStock[good];
        count = std::min(count + 1, kMaxStock);
    }
    // Runs once per listing, so a good listed twice loses two, in step with InputNeeds.
    for (const std::wstring& good : GetInputs()) {
        int& count = mInputStock[good];
        count = std::max(count - 1, 0);
    }
    // Starting again from 0 means at most one cycle completes per frame, however many steps the
    // frame brought.
    mCraftTimer = 0;
    mCraftProgress = 0;
    // Checked after the inputs are used up, so the sign and its sound come as soon as the next
    // cycle lacks something.
    UpdateMissingInputsSign(false);
    RefreshToolbar(mId);
    if (!mHasStock)
        UpdateHasStock();
}

void FoodStall::SetInfoVariables(Animator* script)
{
    Stall::SetInfoVariables(script);
    script->SetVariableInt(L"stall-craft", GetInputs().empty() ? 0 : 1);
    script->SetVariableInt(L"stall-thirsty", mThirstySign ? 1 : 0);
    // Stays true without a grid, where no supplier can be looked for.
    bool noSupplier = true;
    if (gGrid)
        noSupplier = gGrid->FindSupplierStalls(GetInputs()).empty();
    const bool cannotGetInputs = !ListWorkerReasons().empty() || noSupplier;
    script->SetVariableInt(L"cannot-get-inputs", cannotGetInputs ? 1 : 0);
    // The script gets the handle's text instead of the fraction itself.
    script->SetVariable(L"stall-progress", mCraftProgressHandle.GetText());
    const std::vector<std::wstring>& outputs = GetOutputs();
    script->SetVariableInt(L"stall-outputs", int(outputs.size()));
    for (size_t i = 0; i < outputs.size(); ++i) {
        const int n = int(i);
        // Numbering starts at 0, so the first good fills "output-0", "output-0-count" and
        // "output-0-price".
        script->SetVariable(FormatString(L"output-%d", n), outputs[i]);
        script->SetVariableInt(FormatString(L"output-%d-count", n), OutputCount(outputs[i]));
        script->SetVariable(FormatString(L"output-%d-price", n),
                            FormatMoney(GetPrice(gGameData().FindCommodity(outputs[i]).mPrice)));
    }
    const std::vector<std::wstring>& inputs = GetInputs();
    script->SetVariableInt(L"stall-inputs", int(inputs.size()));
    for (size_t i = 0; i < inputs.size(); ++i) {
        const int n = int(i);
        script->SetVariable(FormatString(L"input-%d", n), inputs[i]);
        script->SetVariableInt(FormatString(L"input-%d-count", n), InputCount(inputs[i]));
    }
}

Server::Server(FoodStall* stall, bool working) : Person(L"server", stall->mCellX, stall->mCellY), mStall(stall)
{
    SetImage(nullptr);
    // A stall that needs no inputs has a "rancher", one that works on inputs a "crafter". Both
    // variables are set before the script is played, so they are there when it starts.
    SetVariable(L"name", stall->GetInputs().empty() ? L"rancher" : L"crafter");
    SetVariableInt(L"start-working", working ? 1 : 0);
    PlayByName(stall->mStallType->mName + L"_server");
}

void Server::SetWorking(bool working)
{
    // Without this check the calls from each frame would start the same animation over and over.
    if (working == mWorking)
        return;
    mWorking = working;
    PlayByName(working ? L"server_working" : L"server_idle");
}

void Server::PlayTransaction()
{
    // Leaves mWorking alone, so the next animation from SetWorking comes only when the working
    // state changes.
    PlayByName(L"server_transaction");
}
