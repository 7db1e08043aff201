/*
 * Gives the three fixed-name stalls an animation of their people and, for the drink stand and the
 * booth, a flag telling the info script whether their job is impossible now. The booth also keeps
 * a pointer to its animation, through which PlayJudgeStart starts a script.
 */
#include "game/world/SpecialStalls.h"

#include "game/world/Action.h"
#include "game/world/Grid.h"

namespace {

AnimationWidget* AddPeopleAnimation(Stall* stall, const std::wstring& script)
{
    auto* animation = new AnimationWidget(script, 0, 0, true);
    stall->mRootWidget->AddWidget(animation);
    return animation;
}

int ReasonsFlag(bool noCandidates)
{
    // Either cause alone gives 1, as the conditional applies to the whole condition; callers count
    // a missing grid as no candidates.
    return !ListWorkerReasons().empty() || noCandidates ? 1 : 0;
}

}  // namespace

DrinkStand::DrinkStand() : Stall(L"drinkstand")
{
    AddPeopleAnimation(this, L"drink_worker");
}

void DrinkStand::SetInfoVariables(Animator* script)
{
    Stall::SetInfoVariables(script);
    script->SetVariableInt(L"cannot-deliver-drinks", ReasonsFlag(!gGrid || gGrid->FindDrinkWaiterTargets().empty()));
}

JudgingBooth::JudgingBooth() : Stall(L"judgingbooth")
{
    mRefreshToolbarAlways = true;
    mJudgeAnimation = AddPeopleAnimation(this, L"judge");
    // It removes itself when its script ends: never play a deleted animation.
    Watch(mJudgeAnimation);
}

void JudgingBooth::WidgetRemoved(int id)
{
    Stall::WidgetRemoved(id);
    // The id test keeps the removal of another watched widget from clearing the pointer.
    if (mJudgeAnimation && mJudgeAnimation->mId == id)
        mJudgeAnimation = nullptr;
}

void JudgingBooth::SetInfoVariables(Animator* script)
{
    Stall::SetInfoVariables(script);
    script->SetVariableInt(L"cannot-judge", ReasonsFlag(!gGrid || gGrid->FindJudgerTargets(mUpgradeLevel).empty()));
}

void JudgingBooth::PlayJudgeStart()
{
    if (mJudgeAnimation)
        mJudgeAnimation->PlayByName(L"judge_start");
}

Band::Band() : Stall(L"bandstand")
{
    AddPeopleAnimation(this, L"band");
}
