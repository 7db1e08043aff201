/*
 * Starts, queues, rewinds and resumes scripts, and keeps the variables, objects and buttons they
 * work with. The position is a command vector, an index into it and a call stack: Play replaces
 * it, while QueueAfter slides a frame beneath it. Widget events arrive through AnimatorDispatch,
 * and one that matches the current wait state goes on with RunScript(true). Attribute getters read
 * the command at the current index, so they give the right values only while that command is
 * current. Objects and buttons are held by name and by widget id, and are checked against the live
 * widgets before their pointers are used.
 */
#include "animation/Animator.h"

#include <cmath>
#include <limits>

#include "animation/Animation.h"
#include "animation/DynamicWidget.h"
#include "animation/EasingCurve.h"
#include "animation/LiveValues.h"
#include "animation/NoticeHooks.h"
#include "base/StringUtils.h"
#include "graphics/Fonts.h"
#include "resources/AssetIds.h"
#include "shell/GameApp.h"
#include "widgets/WidgetManager.h"

namespace {

// The attribute getters return references, so a missing attribute needs a string that outlives the
// call.
const std::wstring kEmptyText;

// The current command's parameters for the curve it names.
class CommandCurveParameters : public CurveParameters {
public:
    explicit CommandCurveParameters(const Animator& animator) : mAnimator(animator) {}
    float GetFloatOr(const std::wstring& name, float fallback) override
    {
        return mAnimator.GetAttributeFloatOr(name, fallback);
    }
    int GetIntOr(const std::wstring& name, int fallback) override
    {
        return mAnimator.GetAttributeIntOr(name, fallback);
    }

private:
    // A plain reference, read at the moment a parameter is asked for: the values come from
    // whichever command is current then.
    const Animator& mAnimator;
};

}  // namespace

LiveValueTable<int>& gLiveInts()
{
    static LiveValueTable<int> table;
    return table;
}

LiveValueTable<float>& gLiveFloats()
{
    static LiveValueTable<float> table;
    return table;
}

std::wstring FormatScriptFloat(double value)
{
    // Six decimals, so 0.5 is stored as "0.500000" and 0.0000001 as "0.000000", which
    // EvaluateCondition takes as false.
    return FormatString(L"%f", value);
}

int SaturateToInt(double value)
{
    // NaN would fail both range tests below and reach the cast, where its conversion to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int>::min();
    // In range by now, so the cast is defined and cuts towards zero: -2.7 gives -2, while 3e9 has
    // already returned the largest int.
    return static_cast<int>(value);
}

// ---- dispatch ----

void AnimatorDispatch::WidgetRemoved(int id)
{
    mAnimator->OnObjectRemoved(id);
}

void AnimatorDispatch::PreMouseDown(int)
{
    mPressSeen = true;
}

void AnimatorDispatch::PostMouseDown(int)
{
    // While no press has been seen, a post event does not count: if listening starts between the
    // two halves of a press, its second half is no click.
    if (mPressSeen)
        mAnimator->OnClick();
}

void AnimatorDispatch::ButtonPressed(int id)
{
    mAnimator->OnButtonPress(id);
}
void AnimatorDispatch::ButtonClicked(int id)
{
    mAnimator->OnButtonDepress(id);
}
void AnimatorDispatch::ButtonMouseEnter(int id)
{
    mAnimator->OnButtonEnter(id);
}
void AnimatorDispatch::ButtonMouseLeave(int id)
{
    mAnimator->OnButtonLeave(id);
}

// ---- state ----

Animator::Animator() : mDispatch(this)
{
}

// Walks the id map because a second button under the same name replaces the first in
// mButtonsByName but leaves its entry here.
Animator::~Animator()
{
    // The buttons' widgets may outlive this engine: they must not report to it any more.
    for (auto& [id, button] : mButtonsById)
        if (FindLiveWidget(button.mWidgetId))
            DetachScriptButton(button, mDispatch);
}

// Leaves mCommands and mCommandIndex alone, so callers set them next. mCallDepth mirrors the size
// of mCallStack and has to change with it.
void Animator::ResetPosition()
{
    mCallStack.clear();
    mCallDepth = 0;
    mLoopStack.clear();
    mHaltedByBudget = false;
}

// Drops whatever was running, with its pending calls and loops, but keeps variables, objects and
// buttons. An empty definition goes to OnEmptyScript even when the engine is not active.
void Animator::Play(AnimationDefinition* definition)
{
    mWaitState = kWaitNone;
    ResetPosition();
    mDefinition = definition;
    mCommands = &definition->mCommands;
    mCommandIndex = 0;
    if (definition->mCommands.empty()) {
        OnEmptyScript();
        return;
    }
    if (IsActive())
        RunScript(false);
}

void Animator::PlayByName(const std::wstring& name)
{
    Play(&GetAnimationDefinition(name));
}

// Adds the definition after all pending work by putting its frame at the bottom of the stack:
// queue A, then B, and B lies beneath A. mDefinition is not changed, so Restart still goes back to
// the script last given to Play.
void Animator::QueueAfter(AnimationDefinition* definition)
{
    // Taken before the insertion, which raises mCallDepth above 0 and would make IsFinished false.
    bool finished = IsFinished();
    mCallStack.insert(mCallStack.begin(), CallFrame{&definition->mCommands, 0});
    mCallDepth = static_cast<int>(mCallStack.size());
    // Loops refer to their frame by depth, and the new bottom frame moves the others up by one: a
    // loop at depth 2 is now at depth 3.
    for (LoopFrame& loop : mLoopStack)
        ++loop.mCallDepth;
    if (!finished)
        return;
    mWaitState = kWaitNone;
    // A finished engine had an empty stack, so the frame taken out here is the one just added;
    // OnEmptyScript then finds the engine finished again.
    if (definition->mCommands.empty()) {
        mCallStack.erase(mCallStack.begin());
        mCallDepth = static_cast<int>(mCallStack.size());
        for (LoopFrame& loop : mLoopStack)
            --loop.mCallDepth;
        OnEmptyScript();
        return;
    }
    if (IsActive())
        RunScript(false);
}

void Animator::QueueAfterByName(const std::wstring& name)
{
    QueueAfter(&GetAnimationDefinition(name));
}

void Animator::PlayOrQueue(AnimationDefinition* definition)
{
    // An idle engine may still have commands left behind a timer wait. Rewind discards them, so
    // QueueAfter finds the engine finished and can start the definition at once.
    if (IsIdle())
        Rewind();
    QueueAfter(definition);
}

void Animator::PlayOrQueueByName(const std::wstring& name)
{
    PlayOrQueue(&GetAnimationDefinition(name));
}

bool Animator::RestartIfPlaying(const std::wstring& name)
{
    // mDefinition stays set after its script ends, so a finished script restarts too and the
    // result is still true. Scripts that were queued or called are not matched.
    if (!mDefinition || mDefinition->mName != name)
        return false;
    Restart();
    return true;
}

void Animator::Restart()
{
    // Variables survive a restart. The old objects go first, so that the new run can register the
    // same names without leaving earlier widgets on screen.
    RemoveObjects(false);
    if (mDefinition)
        Play(mDefinition);
}

void Animator::RemoveObjects(bool clearVariables)
{
    // Each entry is erased here, after its widget was asked to leave, so a removal
    // that reaches other listeners cannot keep this loop going.
    auto objects = mObjectIds;
    for (auto& [id, entry] : objects) {
        if (Widget* widget = FindLiveWidget(id))
            widget->RemoveSelf();
        // Looked up afresh, because RemoveSelf may already have led to OnObjectRemoved, which
        // erases the same entry.
        auto it = mObjectIds.find(id);
        if (it != mObjectIds.end()) {
            auto named = mObjects.find(it->second.second);
            // The name may have passed to a newer widget: if "a" was widget 5 and is now 9,
            // removing 5 must leave the entry for 9.
            if (named != mObjects.end() && named->second.mId == id)
                mObjects.erase(named);
            mObjectIds.erase(it);
        }
    }
    auto buttons = mButtonsById;
    for (auto& [id, button] : buttons) {
        if (Widget* widget = FindLiveWidget(id))
            widget->RemoveSelf();
        auto it = mButtonsById.find(id);
        if (it != mButtonsById.end()) {
            auto named = mButtonsByName.find(it->second.mId);
            if (named != mButtonsByName.end() && named->second.mWidgetId == id)
                mButtonsByName.erase(named);
            mButtonsById.erase(it);
        }
    }
    if (clearVariables)
        mVariables.clear();
}

void Animator::Stop()
{
    // OnScriptFinished follows even when nothing was running.
    Rewind();
    OnScriptFinished();
}

// Moves to the end of the script, not its start: with four commands the index becomes 4,
// GetCurrentCommand gives null and IsFinished holds. No hook is called.
void Animator::Rewind()
{
    mWaitState = kWaitNone;
    ResetPosition();
    if (mDefinition) {
        mCommands = &mDefinition->mCommands;
        mCommandIndex = static_cast<int>(mCommands->size());
    } else {
        mCommands = nullptr;
        mCommandIndex = 0;
    }
}

int Animator::RunCustomCommand(const ScriptCommand&)
{
    return kCommandNotHandled;
}
void Animator::OnScriptFinished()
{
}
void Animator::OnEmptyScript()
{
}

bool Animator::IsAnyObjectAnimating()
{
    // IsLive has to come first, since an entry's widget may be gone and must not be asked
    // anything.
    for (const auto& [name, object] : mObjects)
        if (IsLive(object) && object.mWidget->IsAnimating())
            return true;
    return false;
}

void Animator::OnButtonAdded(ScriptButton&)
{
}

void Animator::RunButtonAction(ScriptButton& button)
{
    switch (button.mKind) {
    case kButtonLaunch:
        PlayByName(button.mTarget);
        break;
    case kButtonCall: {
        if (!mCommands)
            return;
        // The current command itself: it runs again after the subroutine.
        PushCall(mCommands, mCommandIndex);
        // The return frame is pushed before mCommands is overwritten. Unlike a launch, a call
        // leaves mDefinition as it was, so Restart replays the outer script.
        mCommands = &GetAnimationDefinition(button.mTarget).mCommands;
        mCommandIndex = 0;
        RunScript(false);
        break;
    }
    case kButtonAction:
        HandleAction(button.mTarget, button.mParameter, button.mObject);
        break;
    default:
        break;
    }
}

void Animator::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    // The action climbs as long as the direct parent is an Animator. With no parent, or one of
    // another type, the cast gives null and the action is dropped.
    if (Animator* parent = dynamic_cast<Animator*>(GetParentWidget()))
        parent->HandleAction(action, parameter, object);
}

bool Animator::IsFinished() const
{
    // Reaching the end of a subroutine is not enough while a caller's frame is pending. A wait in
    // progress is not considered here; IsIdle adds that.
    return (!mCommands || mCommandIndex >= static_cast<int>(mCommands->size())) && mCallDepth == 0;
}

bool Animator::IsIdle() const
{
    // A timer wait with 0 on its timer counts as idle even if commands remain.
    if (mWaitState == kWaitTimer && mWaitTimer == 0)
        return true;
    return mWaitState == kWaitNone && IsFinished();
}

void Animator::StopSoundLoops()
{
    // Works on a copy with the member already cleared. Stops are issued by count, so an id with a
    // count of 3 is stopped three times.
    auto loops = mSoundLoops;
    mSoundLoops.clear();
    for (const auto& [id, count] : loops)
        for (int i = 0; i < count; ++i)
            if (gGameApp)
                gGameApp->StopLoopingSound(id);
}

// ---- attributes ----

const ScriptCommand* Animator::GetCurrentCommand() const
{
    // An index equal to the size is the normal state of a finished script. The null result makes
    // the getters behave as if no attribute were present.
    if (!mCommands || mCommandIndex < 0 || mCommandIndex >= static_cast<int>(mCommands->size()))
        return nullptr;
    return &(*mCommands)[mCommandIndex];
}

// An attribute that is present but empty still counts, so GetAttributeOr then returns the empty
// text and not the fallback.
bool Animator::HasAttribute(std::wstring_view name) const
{
    const ScriptCommand* command = GetCurrentCommand();
    return command && command->mAttributes.find(name) != command->mAttributes.end();
}

const std::wstring& Animator::GetRawAttribute(std::wstring_view name) const
{
    const ScriptCommand* command = GetCurrentCommand();
    if (!command)
        return kEmptyText;
    auto it = command->mAttributes.find(name);
    if (it == command->mAttributes.end())
        return kEmptyText;
    ChargeScriptText(it->second.size());
    return it->second;
}

// Replaces the text by a variable's value once, without following it further: if x holds "y" and y
// holds "7", the attribute "x" gives "y". The reference may point into mVariables, so don't hold
// it across a change of that variable.
const std::wstring& Animator::GetAttribute(std::wstring_view name) const
{
    const std::wstring& text = GetRawAttribute(name);
    if (text.empty())
        return kEmptyText;
    const std::wstring* value = FindVariable(text);
    if (!value)
        return text;
    ChargeScriptText(value->size());
    return *value;
}

std::wstring Animator::GetAttributeOr(std::wstring_view name, const std::wstring& fallback) const
{
    return HasAttribute(name) ? GetAttribute(name) : fallback;
}

int Animator::GetAttributeInt(std::wstring_view name) const
{
    // Remains the result when ParseInt stores nothing.
    int value = 0;
    ParseInt(GetAttribute(name), &value);
    return value;
}

int Animator::GetAttributeIntOr(std::wstring_view name, int fallback) const
{
    return HasAttribute(name) ? GetAttributeInt(name) : fallback;
}

float Animator::GetAttributeFloat(std::wstring_view name) const
{
    double value = 0;
    ParseDouble(GetAttribute(name), &value);
    return static_cast<float>(value);
}

float Animator::GetAttributeFloatOr(std::wstring_view name, float fallback) const
{
    return HasAttribute(name) ? GetAttributeFloat(name) : fallback;
}

bool Animator::GetAttributeBool(std::wstring_view name) const
{
    // Raw, because EvaluateCondition looks the variable up itself and judges values and literals
    // differently: x holding "5" is true, but the text "5" passed in directly would be false.
    const std::wstring& raw = GetRawAttribute(name);
    return !raw.empty() && EvaluateCondition(raw);
}

bool Animator::GetAttributeBoolOr(std::wstring_view name, bool fallback) const
{
    return HasAttribute(name) ? GetAttributeBool(name) : fallback;
}

int Animator::GetAttributeSound(std::wstring_view name) const
{
    return gSoundMap().Get(GetAttribute(name));
}
int Animator::GetAttributeMusic(std::wstring_view name) const
{
    return gMusicMap().Get(GetAttribute(name));
}
int Animator::GetAttributeVoice(std::wstring_view name) const
{
    return gVoiceMap().Get(GetAttribute(name));
}
Image* Animator::GetAttributeImage(std::wstring_view name) const
{
    return gImageMap().Get(GetAttribute(name));
}
Font* Animator::GetAttributeFont(std::wstring_view name) const
{
    return LookUpFont(GetAttribute(name));
}

// A variable is true unless its value is empty, "false" or a zero, so "no" is true. Text that
// names no variable is true just for "true" and "1", which makes an unset variable false.
bool Animator::EvaluateCondition(const std::wstring& text) const
{
    if (const std::wstring* value = FindVariable(text)) {
        if (value->empty() || *value == L"false")
            return false;
        // Parsing is spared for values that don't begin with 0. "0.000000" is false and "0.5" is
        // true.
        if ((*value)[0] == L'0') {
            ChargeScriptText(value->size());
            double number = 0;
            ParseDouble(*value, &number);
            if (number == 0)
                return false;
        }
        return true;
    }
    return text == L"true" || text == L"1";
}

// Empty items between commas are kept so that positions hold, but an empty last one is dropped:
// "a, ,b," gives "a", "" and "b". Spaces are trimmed, other white space is not.
std::vector<std::wstring> Animator::SplitCommaList(std::wstring_view name, bool raw) const
{
    std::vector<std::wstring> items;
    if (!HasAttribute(name))
        return items;
    const std::wstring& text = GetRawAttribute(name);
    auto trimmed = [](std::wstring_view part) {
        size_t first = part.find_first_not_of(L' ');
        if (first == std::wstring_view::npos)
            return std::wstring();
        size_t last = part.find_last_not_of(L' ');
        return std::wstring(part.substr(first, last - first + 1));
    };
    std::wstring_view rest = text;
    for (size_t comma = rest.find(L','); comma != std::wstring_view::npos; comma = rest.find(L',')) {
        items.push_back(trimmed(rest.substr(0, comma)));
        rest.remove_prefix(comma + 1);
    }
    std::wstring last = trimmed(rest);
    if (!last.empty())
        items.push_back(std::move(last));
    // Variables are put in after the split, so a comma inside a variable's value does not make
    // further items.
    if (!raw)
        for (std::wstring& item : items)
            if (const std::wstring* value = FindVariable(item))
                item = *value;
    return items;
}

EasingCurve* Animator::ParseCurve(const std::wstring& name)
{
    CommandCurveParameters parameters(*this);
    return ParseCurveName(name, parameters);
}

// ---- variables ----

const std::wstring* Animator::FindVariable(std::wstring_view name) const
{
    auto it = mVariables.find(name);
    // Null sets a missing variable apart from one that holds empty text.
    return it == mVariables.end() ? nullptr : &it->second;
}

void Animator::SetVariable(const std::wstring& name, const std::wstring& value)
{
    ChargeScriptText(value.size());
    mVariables.insert_or_assign(name, value);
}
void Animator::SetVariableInt(const std::wstring& name, int value)
{
    SetVariable(name, FormatString(L"%d", value));
}
void Animator::SetVariableFloat(const std::wstring& name, float value)
{
    SetVariable(name, FormatScriptFloat(value));
}
void Animator::SetVariableDouble(const std::wstring& name, double value)
{
    SetVariable(name, FormatScriptFloat(value));
}

// ---- objects and buttons ----

bool Animator::IsLive(const ScriptObject& object) const
{
    // The id must still lead to this same widget. The stored pointer is compared and not followed,
    // as its object may be destroyed.
    return object.mWidget && FindLiveWidget(object.mId) == static_cast<Widget*>(object.mWidget);
}

void Animator::SetLayer(Widget* layer)
{
    mOwnerWidget = layer;
    // Kept beside the pointer so that GetLayer can check the layer without touching a widget that
    // may be gone.
    mOwnerWidgetId = layer ? layer->mId : 0;
}

WidgetContainer* Animator::GetLayer()
{
    // A layer that has gone is replaced by the live widget under GetWidgetId(), or by null if
    // there is none. A layer set to null stays null.
    if (mOwnerWidget && FindLiveWidget(mOwnerWidgetId) != mOwnerWidget)
        SetLayer(FindLiveWidget(GetWidgetId()));
    return mOwnerWidget;
}

void Animator::RegisterObject(const std::wstring& name, DynamicWidget* widget)
{
    mDispatch.Watch(widget);
    ScriptObject object{widget, widget->mId};
    // Both maps are filled before AddWidget, so the object can be found by anything that call sets
    // off. Reusing a name redirects it to the new widget; the older one stays in mObjectIds, where
    // RemoveObjects still reaches it.
    mObjects.insert_or_assign(name, object);
    mObjectIds[widget->mId] = {object, name};
    if (WidgetContainer* layer = GetLayer())
        layer->AddWidget(widget);
}

DynamicWidget* Animator::FindObjectByName(const std::wstring& name) const
{
    // A missing attribute arrives here as empty text.
    if (name.empty())
        return nullptr;
    auto it = mObjects.find(name);
    if (it == mObjects.end() || !IsLive(it->second))
        return nullptr;
    return it->second.mWidget;
}

DynamicWidget* Animator::FindObject(std::wstring_view attributeName) const
{
    return FindObjectByName(GetAttribute(attributeName));
}

// The two maps hold separate copies. A change made through the returned reference, or in
// OnButtonAdded, reaches the copy by widget id and not the one that FindButton returns.
ScriptButton& Animator::AddScriptButton(const ScriptButton& button)
{
    ScriptButton entry = button;
    entry.mWidgetId = ScriptButtonWidget(button)->mId;
    AttachScriptButton(entry, mDispatch);
    mButtonsByName.insert_or_assign(entry.mId, entry);
    ScriptButton& added = mButtonsById.insert_or_assign(entry.mWidgetId, entry).first->second;
    OnButtonAdded(added);
    return added;
}

ScriptButton* Animator::FindButtonByWidget(int widgetId)
{
    auto it = mButtonsById.find(widgetId);
    if (it == mButtonsById.end() || !FindLiveWidget(widgetId))
        return nullptr;
    return &it->second;
}

ScriptButton* Animator::FindButton(const std::wstring& id)
{
    auto it = mButtonsByName.find(id);
    if (it == mButtonsByName.end() || !it->second.mButton || !FindLiveWidget(it->second.mWidgetId))
        return nullptr;
    return &it->second;
}

ScriptButton* Animator::FindActiveButton()
{
    ScriptButton* button = FindButtonByWidget(mCurrentButtonId);
    if (!button)
        return nullptr;
    // mCurrentButtonId is not cleared when the mouse leaves, so the widget's own flags decide
    // whether the button is still in use.
    Widget* widget = ScriptButtonWidget(*button);
    if (!(widget->mIsOver || widget->mIsDown))
        return nullptr;
    return button;
}

// ---- events ----

void Animator::OnObjectRemoved(int id)
{
    if (mNoticeMenu && mNoticeMenuId == id) {
        // Cleared before RunScript, because the resumed script may put up another notice, whose
        // pointer must not be wiped afterwards.
        mNoticeMenu = nullptr;
        mNoticeMenuId = 0;
        if (mWaitState == kWaitNotice) {
            if (mUnpauseOwner)
                if (auto* owner = dynamic_cast<PauseWhenBehindOwner*>(GetPauseOwner()))
                    owner->SetPauseWhenBehind(mSavedPauseWhenBehind);
            RunScript(true);
        }
        return;
    }
    bool registered = false;
    auto byId = mObjectIds.find(id);
    if (byId != mObjectIds.end()) {
        registered = true;
        auto named = mObjects.find(byId->second.second);
        if (named != mObjects.end() && named->second.mId == id)
            mObjects.erase(named);
        // Erased last, since the name lookup above reads the name from this entry.
        mObjectIds.erase(byId);
    } else {
        for (auto it = mObjects.begin(); it != mObjects.end(); ++it)
            if (it->second.mId == id) {
                mObjects.erase(it);
                break;
            }
    }
    // Resumes after the maps are updated, so the script cannot find the removed object and may
    // reuse its name. The button lookup comes later, as the script may change those maps.
    if ((mWaitState == kWaitObject || mWaitState == kWaitAnimation) && mWaitObjectId == id && IsActive())
        RunScript(true);
    if (registered)
        return;
    auto button = mButtonsById.find(id);
    if (button != mButtonsById.end()) {
        auto named = mButtonsByName.find(button->second.mId);
        if (named != mButtonsByName.end() && named->second.mWidgetId == id)
            mButtonsByName.erase(named);
        mButtonsById.erase(button);
    } else {
        for (auto it = mButtonsByName.begin(); it != mButtonsByName.end(); ++it)
            if (it->second.mWidgetId == id) {
                mButtonsByName.erase(it);
                break;
            }
    }
}

void Animator::OnClick()
{
    // Switched off before the script resumes, so that a script which asks for clicks again is not
    // overruled.
    SetListenForClicks(false);
    // A sound or voice wait ends on a click just when its command's "click" attribute is true.
    if (mWaitState == kWaitClick ||
        ((mWaitState == kWaitSound || mWaitState == kWaitVoice) && GetAttributeBool(L"click"))) {
        // Raw, because the attribute names the variable to set: with clicked="hit" and hit holding
        // "0", the resolved text would set a variable called "0". It must be read before RunScript
        // moves on to another command.
        if (HasAttribute(L"clicked"))
            SetVariableInt(GetRawAttribute(L"clicked"), 1);
        RunScript(true);
    }
}

void Animator::OnButtonEnter(int id)
{
    // Recorded even for a button without a hover script.
    mCurrentButtonId = id;
    ScriptButton* button = FindButtonByWidget(id);
    if (!button || button->mHoverScript.empty())
        return;
    // Copies: the scripts started here may remove the button.
    std::wstring leave = button->mLeaveScript;
    std::wstring hover = button->mHoverScript;
    std::wstring buttonId = button->mId;
    PlayOrQueueByName(leave);
    // Set between the two scripts: a leave script that starts at once still sees the previous id,
    // while one queued behind unfinished work sees this one.
    SetVariable(L"button-id", buttonId);
    PlayOrQueueByName(hover);
}

void Animator::OnButtonLeave(int id)
{
    ScriptButton* button = FindButtonByWidget(id);
    if (!button || button->mLeaveScript.empty())
        return;
    std::wstring leave = button->mLeaveScript;
    PlayOrQueueByName(leave);
}

void Animator::OnButtonPress(int id)
{
    OnButtonEvent(id, kWaitPress, false);
}

void Animator::OnButtonDepress(int id)
{
    OnButtonEvent(id, kWaitDepress, true);
}

// A script waiting for this button takes the event, and the button's own action does not run.
// Otherwise mOnRelease picks one of the two events, so a press followed by a release runs the
// action once.
void Animator::OnButtonEvent(int id, int awaitingState, bool onRelease)
{
    mCurrentButtonId = id;
    ScriptButton* button = FindButtonByWidget(id);
    if (!button)
        return;
    // GetAttribute lets "button" name a variable that holds the id.
    if (mWaitState == awaitingState && GetAttribute(L"button") == button->mId) {
        RunScript(true);
        return;
    }
    if (button->mOnRelease == onRelease) {
        // A copy: the action may remove the button.
        ScriptButton copy = *button;
        RunButtonAction(copy);
    }
}
