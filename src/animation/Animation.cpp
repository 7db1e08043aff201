#include "animation/Animation.h"

#include "widgets/WidgetManager.h"

Animation::Animation(const std::wstring& scriptName) : DynamicWidget(0, 0, nullptr, 1.0f)
{
    SetLayer(this);
    PlayByName(scriptName);
}

Animation::~Animation()
{
    // Nothing may resume this script while its objects leave.
    Rewind();
    if (mListeningForClicks && mWidgetManager)
        mWidgetManager->RemoveClickListener(&mDispatch);
    mListeningForClicks = false;
    // The buttons may be deleted after this widget: they must not report to it.
    for (auto& [id, button] : mButtonsById)
        if (FindLiveWidget(id))
            DetachScriptButton(button, mDispatch);
    RemoveObjects(true);
}

bool Animation::IsActive()
{
    return mWidgetManager != nullptr;
}
WidgetContainer* Animation::GetParentWidget()
{
    return mParent;
}
int Animation::GetWidgetId()
{
    return mId;
}
WidgetContainer* Animation::GetPauseOwner()
{
    return mPauseOwner;
}

void Animation::SetListenForClicks(bool on)
{
    if (on == mListeningForClicks)
        return;
    mListeningForClicks = on;
    if (!mWidgetManager)
        return;
    if (on) {
        mDispatch.mPressSeen = false;
        mWidgetManager->AddClickListener(&mDispatch);
    } else {
        mWidgetManager->RemoveClickListener(&mDispatch);
    }
}

void Animation::OnUpdateFrame(float steps)
{
    DynamicWidget::OnUpdateFrame(steps);
    // The widget's time scale slows its own animations, not its script's waits.
    UpdateWait(steps);
}

void Animation::AnimationComplete(int id)
{
    mRunningChildren.erase(id);
    if (mWaitState == kWaitAnimation && mWaitObjectId == id)
        RunScript(true);
}

void Animation::AddedToManager(WidgetManager* manager)
{
    DynamicWidget::AddedToManager(manager);
    if (mKeepScriptOnDetach) {
        mKeepScriptOnDetach = false;
        return;
    }
    if (!IsFinished())
        RunScript(false);
}

void Animation::RemovedFromManager(WidgetManager* manager)
{
    if (mListener)
        mListener->AnimationComplete(GetWidgetId());
    if (mListeningForClicks)
        SetListenForClicks(false);
    StopSoundLoops();
    DynamicWidget::RemovedFromManager(manager);
}

void Animation::AddedToParent(WidgetContainer* parent)
{
    DynamicWidget::AddedToParent(parent);
    if (!mListener)
        if (auto* listener = dynamic_cast<AnimationListener*>(parent))
            listener->Listen(this);
}

void Animation::RemovedFromParent(WidgetContainer* parent)
{
    // Back to the first command, so the script starts again when the widget is attached
    // again (a rewind alone would leave it counting as finished, and it would never rerun).
    if (!mKeepScriptOnDetach) {
        Rewind();
        mCommandIndex = 0;
    }
    DynamicWidget::RemovedFromParent(parent);
}

void Animation::RemoveSelfNoDelete()
{
    mKeepScriptOnDetach = true;
    DynamicWidget::RemoveSelfNoDelete();
}

AnimationWidget::AnimationWidget(const std::wstring& scriptName, int x, int y, bool removeWhenFinished)
    : Animation(scriptName), mRemoveWhenFinished(removeWhenFinished)
{
    DynamicWidget::Move(static_cast<float>(x), static_cast<float>(y), kKeepValue, 0, 0, 0, false, 0);
    mObjects.insert_or_assign(L"self", ScriptObject{this, mId});
}

void AnimationWidget::OnScriptFinished()
{
    if (mRemoveWhenFinished)
        RemoveSelf();
}
