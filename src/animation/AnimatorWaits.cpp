// The wait commands and the per-frame step that ends waits.
#include "animation/Animator.h"

#include "animation/Animation.h"
#include "animation/DynamicWidget.h"
#include "animation/NoticeHooks.h"
#include "animation/ScriptCommands.h"
#include "audio/MusicInterface.h"
#include "audio/SoundManager.h"
#include "base/Log.h"
#include "base/StringUtils.h"
#include "shell/GameApp.h"

namespace {

// Null until SetNoticeFactory is called, and RunNoticeMenu accepts that. The pointer is only
// stored here: replacing it does not delete the former factory.
NoticeFactory* gNoticeFactory = nullptr;

// Without an application (the widget toolkit on its own) nothing plays.
SoundManager* AppSoundManager()
{
    return gGameApp ? gGameApp->mSoundManager : nullptr;
}
MusicInterface* AppVoicePlayer()
{
    return gGameApp ? gGameApp->mVoicePlayer : nullptr;
}

}  // namespace

NoticeFactory* GetNoticeFactory()
{
    return gNoticeFactory;
}
void SetNoticeFactory(NoticeFactory* factory)
{
    gNoticeFactory = factory;
}

// Returns Advance when there is nothing to wait for, so the script goes straight on. Otherwise it
// records in mWaitState what is awaited and returns ReturnRunning; UpdateWait then tests that
// state on each step and calls RunScript(true) once the wait is over. Every field a state depends
// on has to be set before returning.
Animator::Next Animator::RunWaitCommand(const ScriptCommand& command, DynamicWidget* object, ScriptButton* button)
{
    (void)button;
    switch (command.mCode) {
    case kCommandWait:
        if (!IsAnyObjectAnimating())
            return Next::Advance;
        mWaitState = kWaitObjectsAnimating;
        return Next::ReturnRunning;
    case kCommandWaitForAnimations:
        // Does not look at mRunningChildren first: with no child running, the wait is still
        // entered and the next UpdateWait ends it.
        mWaitState = kWaitChildren;
        return Next::ReturnRunning;
    case kCommandPause:
        mWaitTimer = GetAttributeFloat(L"time");
        // Written as a negated comparison so that NaN, like zero or a negative time, counts as no
        // pause.
        if (!(mWaitTimer > 0))
            return Next::Advance;
        mWaitState = kWaitTimer;
        return Next::ReturnRunning;
    case kCommandPersist:
        // UpdateWait counts down only a timer above zero, so a timer of zero in kWaitTimer never
        // runs out there. That is what keeps the script at this command.
        mWaitTimer = 0;
        mWaitState = kWaitTimer;
        if (mListener)
            mListener->AnimationPersisting(GetWidgetId());
        return Next::ReturnRunning;
    case kCommandClick:
        // A time above zero is a limit on the wait for the click. With zero or less UpdateWait
        // leaves this state alone, and the timer cannot end the wait.
        mWaitTimer = GetAttributeFloat(L"time");
        SetListenForClicks(true);
        mWaitState = kWaitClick;
        return Next::ReturnRunning;
    case kCommandPress:
    case kCommandDepress:
        mWaitTimer = GetAttributeFloat(L"time");
        mWaitState = command.mCode == kCommandPress ? kWaitPress : kWaitDepress;
        return Next::ReturnRunning;
    case kCommandWaitForAnimation: {
        auto* animation = dynamic_cast<AnimationWidget*>(object);
        if (!animation || animation->IsFinished())
            return Next::Advance;
        // The id is kept beside the pointer because the animation can be deleted during the wait.
        // UpdateWait looks the id up before it touches the pointer.
        mWaitAnimation = animation;
        mWaitObjectId = animation->mId;
        mWaitState = kWaitAnimation;
        return Next::ReturnRunning;
    }
    case kCommandWaitFor: {
        // The object comes first: when one is given, the "sound", "voice", "click" and "fallback"
        // attributes are not read at all.
        if (object) {
            if (!object->IsAnimating())
                return Next::Advance;
            mWaitObject = object;
            mWaitObjectId = object->mId;
            mWaitState = kWaitObject;
            return Next::ReturnRunning;
        }
        bool sound = HasAttribute(L"sound");
        mWaitSoundId = sound ? GetAttributeSound(L"sound") : GetAttributeVoice(L"voice");
        bool click = GetAttributeBool(L"click");
        // Ids from zero up are sounds that can be asked about later; a negative id leads to the
        // timed fallback below.
        if (mWaitSoundId >= 0) {
            if (click)
                SetListenForClicks(true);
            mWaitState = sound ? kWaitSound : kWaitVoice;
            return Next::ReturnRunning;
        }
        // Not loaded: wait as long as it would have played.
        mWaitTimer = static_cast<float>(GetAttributeIntOr(L"fallback", 500));
        if (!(mWaitTimer > 0))
            return Next::Advance;
        // The fallback keeps the click choice: with "click" the wait ends on a click or after the
        // time, otherwise only the timer counts. Without the attribute that time is 500, which
        // UpdateWait reduces by its steps.
        if (click) {
            SetListenForClicks(true);
            mWaitState = kWaitClick;
        } else {
            mWaitState = kWaitTimer;
        }
        return Next::ReturnRunning;
    }
    default:
        return Next::Advance;
    }
}

Animator::Next Animator::RunNoticeMenu(const ScriptCommand&)
{
    // The id lookup guards the stored pointer: a notice that has already been deleted must not be
    // called through it.
    if (mNoticeMenu && FindLiveWidget(mNoticeMenuId))
        mNoticeMenu->RemoveSelf();
    mNoticeMenu = nullptr;
    mNoticeMenuId = 0;
    NoticeFactory* factory = GetNoticeFactory();
    if (!factory) {
        Log(FormatString(L"No notice can be shown for %s yet", GetAttribute(L"text").c_str()));
        return Next::Advance;
    }
    std::wstring prefix = GetAttribute(L"text");
    bool keepGoing = GetAttributeBool(L"continue");
    bool unpause = GetAttributeBoolOr(L"unpause", true);
    DynamicWidget* notice = factory->CreateNotice(prefix);
    if (!notice)
        return Next::Advance;
    mNoticeMenu = notice;
    mNoticeMenuId = notice->mId;
    // Watching starts before the notice is shown, because showing it can already lead to its
    // removal, and mNoticeMenu is tested for that afterwards.
    mDispatch.Watch(notice);
    factory->ShowNotice(notice);
    // "continue": the script goes on with the next command, without waiting for the notice.
    if (keepGoing)
        return Next::Advance;
    // The notice may already be gone again: then nothing waits for it, and no switch
    // is cleared that its removal would have set back.
    if (!mNoticeMenu)
        return Next::Advance;
    // Only a menu has a pause-when-behind switch to clear.
    auto* owner = dynamic_cast<PauseWhenBehindOwner*>(GetPauseOwner());
    // Remembers whether the switch was really changed, so that mSavedPauseWhenBehind means
    // something only while this is true.
    mUnpauseOwner = unpause && owner;
    if (mUnpauseOwner)
        mSavedPauseWhenBehind = owner->SetPauseWhenBehind(false);
    mWaitState = kWaitNotice;
    return Next::ReturnRunning;
}

// Writes the outcome to the variable named by "clicked", if the command has that attribute, and
// stops listening. It reads the attributes of the waiting command, so it has to run before
// RunScript moves the script on; called later, it could also switch off the listening of a new
// click wait.
void Animator::EndClickWait(bool clicked)
{
    if (HasAttribute(L"clicked"))
        SetVariableInt(GetRawAttribute(L"clicked"), clicked ? 1 : 0);
    SetListenForClicks(false);
}

void Animator::UpdateWait(float steps)
{
    // The script stopped because its step budget ran out, not because of a wait. RunScript(false)
    // picks it up again, where the ended waits below pass true.
    if (mHaltedByBudget && mWaitState == kWaitNone) {
        if (IsActive())
            RunScript(false);
        return;
    }
    switch (mWaitState) {
    case kWaitTimer:
    case kWaitPress:
    case kWaitDepress:
        if (mWaitTimer > 0) {
            // A timer of 3 with steps of 2 goes to 1 and then to -1, which ends the wait on the
            // second call. The outer test keeps a timer that started at zero from ending anything.
            mWaitTimer -= steps;
            if (mWaitTimer <= 0)
                RunScript(true);
        }
        break;
    case kWaitClick:
        if (mWaitTimer > 0) {
            mWaitTimer -= steps;
            if (mWaitTimer <= 0) {
                EndClickWait(false);
                RunScript(true);
            }
        }
        break;
    case kWaitObjectsAnimating:
        if (!IsAnyObjectAnimating())
            RunScript(true);
        break;
    case kWaitObject: {
        // A waited object that went without telling this script no longer animates.
        Widget* live = FindLiveWidget(mWaitObjectId);
        // The order of the tests matters: mWaitObject is dereferenced only after its id has led to
        // the same live widget. A deleted object, or an id that now leads elsewhere, ends the wait
        // instead.
        if (!live || live != static_cast<Widget*>(mWaitObject) || !mWaitObject->IsAnimating())
            RunScript(true);
        break;
    }
    case kWaitAnimation: {
        Widget* live = FindLiveWidget(mWaitObjectId);
        if (!live || live != static_cast<Widget*>(mWaitAnimation) || mWaitAnimation->IsFinished())
            RunScript(true);
        break;
    }
    case kWaitChildren: {
        // Drops each child whose id no longer leads to the stored pointer. Erasing returns the
        // next iterator, so the loop has no increment of its own.
        for (auto it = mRunningChildren.begin(); it != mRunningChildren.end();)
            it = FindLiveWidget(it->first) == static_cast<Widget*>(it->second) ? std::next(it)
                                                                               : mRunningChildren.erase(it);
        if (mRunningChildren.empty())
            RunScript(true);
        break;
    }
    case kWaitSound:
    case kWaitVoice: {
        SoundManager* sounds = AppSoundManager();
        MusicInterface* voices = AppVoicePlayer();
        // With no sound manager or voice player the answer is "not playing", so the wait ends on
        // the next step rather than holding the script for good.
        bool playing = mWaitState == kWaitSound ? sounds && sounds->FindPlayingInstance(mWaitSoundId)
                                                : voices && voices->IsPlaying(mWaitSoundId);
        if (!playing) {
            EndClickWait(false);
            RunScript(true);
        }
        break;
    }
    // kWaitNotice also lands here: the passing of time does not end the wait for a notice.
    default:
        break;
    }
}
