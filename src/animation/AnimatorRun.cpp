// The command loop: advancing into blocks, unwinding with loop passes, conditions, the
// custom-command hook, and the order in which the built-in commands are tried.
#include "animation/Animator.h"

#include <algorithm>

#include "animation/Animation.h"
#include "animation/DynamicWidget.h"
#include "animation/ScriptCommands.h"
#include "base/Log.h"
#include "base/StringUtils.h"

// The index is where to go on after the return, not the command that made the call. The frame
// holds a bare pointer, so the command list has to stay alive and in place until it is popped.
void Animator::PushCall(const std::vector<ScriptCommand>* commands, int index)
{
    mCallStack.push_back(CallFrame{commands, index});
    // A copy of the stack size as an int, compared with the depths in the loop frames; it must
    // follow each push and pop.
    mCallDepth = static_cast<int>(mCallStack.size());
}

// Needs a non-empty stack, since back() is undefined otherwise. Unwind makes sure by testing the
// depth first.
void Animator::PopCall()
{
    mCommands = mCallStack.back().mCommands;
    mCommandIndex = mCallStack.back().mIndex;
    mCallStack.pop_back();
    mCallDepth = static_cast<int>(mCallStack.size());
}

// Steps from the current command to the next: into its children if it has any, else past it. The
// index must be valid on entry, but may end up one past the last command, which Unwind then
// resolves.
void Animator::AdvanceInto()
{
    const ScriptCommand& command = (*mCommands)[mCommandIndex];
    if (command.mChildren.empty()) {
        ++mCommandIndex;
        return;
    }
    // A block at index 3 saves 4. Unwind and LoopEncloses rely on this plus one to recognise the
    // body of a loop.
    PushCall(mCommands, mCommandIndex + 1);
    mCommands = &command.mChildren;
    mCommandIndex = 0;
}

namespace {

// The loop's body is on the call stack: the frame at its depth returns right after it.
bool LoopEncloses(const LoopFrame& loop, const std::vector<CallFrame>& stack)
{
    // The depth stored with a loop is also the stack index of its body's frame: a loop started at
    // depth 2 has its body's frame at stack[2]. The stack may have shrunk since, hence the range
    // test.
    if (loop.mCallDepth < 0 || loop.mCallDepth >= static_cast<int>(stack.size()))
        return false;
    const CallFrame& frame = stack[loop.mCallDepth];
    // The depth alone proves nothing, as another block may have taken the same place on the stack.
    return frame.mCommands == loop.mCommands && frame.mIndex == loop.mIndex + 1;
}

}  // namespace

// Leaves finished lists until there is a command to run, then returns false; true means the
// outermost list is used up. Loops are repeated here and not in the loop command.
bool Animator::Unwind()
{
    while (mCommandIndex >= static_cast<int>(mCommands->size())) {
        if (mCallDepth == 0)
            return true;
        PopCall();
        // Loops whose body is no longer on the stack were left some other way.
        while (!mLoopStack.empty() && mLoopStack.back().mCallDepth > mCallDepth)
            mLoopStack.pop_back();
        if (mLoopStack.empty() || mLoopStack.back().mCallDepth != mCallDepth)
            continue;
        LoopFrame& loop = mLoopStack.back();
        // PopCall has restored the index after the block just left. If that is not right behind
        // the loop command, the block was something else, such as a conditional or a call.
        if (loop.mCommands != mCommands || loop.mIndex + 1 != mCommandIndex)
            continue;
        // 0 means endless. A count of 3 goes to 2 and 1 with a repeat each time, then to 0 and
        // ends, so the body runs three times.
        if (loop.mPassesLeft != 0 && --loop.mPassesLeft == 0) {
            mLoopStack.pop_back();
            continue;
        }
        // Goes back into the body without executing the loop command again, which would push a
        // second frame for the same loop.
        mCommands = loop.mCommands;
        mCommandIndex = loop.mIndex;
        AdvanceInto();
    }
    return false;
}

namespace {

// One budget for an outermost entry and every entry it causes (scripts that start
// scripts); entries nested deeper than this wait for the next frame.
constexpr int kMaxRunNesting = 200;
// Counts the entries now active on this thread; 0 means that no script is running on it.
thread_local int tRunDepth = 0;
// Shared by nested entries, so a script cannot gain steps by starting another one.
thread_local int tStepsLeft = 0;
// One value for all threads, copied when an outermost entry begins; a change does not touch a run
// already under way.
int gStepBudget = kScriptStepBudget;

// Ties the depth count to a scope, so each of the many returns in RunScript lowers it again.
// Copying is barred because a copy would lower it twice.
class RunEntry {
public:
    RunEntry()
    {
        if (tRunDepth++ == 0)
            tStepsLeft = gStepBudget;
    }
    ~RunEntry() { --tRunDepth; }
    RunEntry(const RunEntry&) = delete;
    RunEntry& operator=(const RunEntry&) = delete;
};

}  // namespace

void SetScriptStepBudget(int budget)
{
    // Zero or a negative number brings back the default.
    gStepBudget = budget > 0 ? budget : kScriptStepBudget;
}

// Charges extra work to the running script; false means that the budget did not cover it. Outside
// a run there is nothing to charge, so the answer is true.
bool ConsumeScriptSteps(int steps)
{
    if (steps <= 0)
        return true;
    if (tRunDepth == 0)
        return true;
    if (tStepsLeft < steps) {
        // Emptying the rest makes the script halt at its next command: with 5 left, a charge of 8
        // leaves 0, and the next decrement goes below zero.
        tStepsLeft = 0;
        return false;
    }
    tStepsLeft -= steps;
    return true;
}

void ChargeScriptText(size_t length)
{
    // Shorter texts are free. The cap keeps the quotient within int, and the result can be ignored
    // because RunScript notices the empty budget itself.
    if (length >= kScriptCharsPerStep)
        ConsumeScriptSteps(static_cast<int>(std::min<size_t>(length / kScriptCharsPerStep, 1 << 30)));
}

// With resume the current command counts as done and is stepped past first; without it that
// command is run. False means finished or stopped for depth, true that the run was left at a wait,
// a stop or a halt.
bool Animator::RunScript(bool resume)
{
    mWaitState = kWaitNone;
    mHaltedByBudget = false;
    if (!mCommands) {
        // Nothing played yet: only queued definitions, if any, are left to run.
        static const std::vector<ScriptCommand> kNoCommands;
        mCommands = &kNoCommands;
        mCommandIndex = 0;
    }
    RunEntry entry;
    bool advance = resume;
    for (;;) {
        if (advance && mCommandIndex < static_cast<int>(mCommands->size()))
            AdvanceInto();
        // Checked before each command, so an animation that calls itself without end is stopped
        // here.
        if (mCallDepth > kMaxScriptCallDepth) {
            Log(FormatString(L"Script %s nests deeper than %d; stopped", mDefinition ? mDefinition->mName.c_str() : L"",
                             kMaxScriptCallDepth));
            Stop();
            return false;
        }
        if (Unwind()) {
            mWaitState = kWaitNone;
            OnScriptFinished();
            return false;
        }
        // Moving on is the rule; only a command that has set the position itself turns it off for
        // the next round.
        advance = true;
        // Each command reached costs one step, even if its condition then skips it. With 3 steps,
        // three commands go through and the fourth halts before it has run, which mHaltedByBudget
        // records.
        if (--tStepsLeft < 0 || tRunDepth > kMaxRunNesting) {
            Log(FormatString(L"Script %s ran out of its %d steps without waiting; halted until the next frame",
                             mDefinition ? mDefinition->mName.c_str() : L"", gStepBudget));
            mHaltedByBudget = true;
            return true;
        }
        const ScriptCommand& command = (*mCommands)[mCommandIndex];
        if (!command.mIf.empty() && !EvaluateCondition(command.mIf))
            continue;
        if (!command.mUnless.empty() && EvaluateCondition(command.mUnless))
            continue;
        // The hook comes before the built-in commands, so it can take over any of them.
        int custom = RunCustomCommand(command);
        if (custom == kCommandHandledStop)
            return true;
        if (custom == kCommandHandledContinue)
            continue;
        switch (ExecuteBuiltIn(command)) {
        case Next::Advance:
            break;
        case Next::NoAdvance:
            advance = false;
            break;
        case Next::ReturnRunning:
            return true;
        case Next::ReturnFinished:
            return false;
        }
    }
}

Animator::Next Animator::RunControlCommand(const ScriptCommand& command)
{
    switch (command.mCode) {
    case kCommandLoop: {
        // Steps over the whole block; a plain advance would enter the body once.
        if (HasAttribute(L"count") && GetAttributeInt(L"count") == 0) {
            ++mCommandIndex;
            return Next::NoAdvance;
        }
        // A loop without a body has nothing to repeat.
        if (command.mChildren.empty())
            return Next::Advance;
        int count = HasAttribute(L"count") ? GetAttributeInt(L"count") : 0;
        // A negative count never reaches 0: it repeats like a loop without one.
        mLoopStack.push_back(LoopFrame{mCommands, mCommandIndex, count < 0 ? 0 : count, mCallDepth});
        // The advance pushes the body's frame at exactly the depth just recorded, which
        // LoopEncloses checks later.
        return Next::Advance;
    }
    case kCommandBreak:
    case kCommandContinue: {
        // Loops that were left some other way are dropped first, so that the command acts on the
        // innermost loop really around it. With none, it does nothing.
        while (!mLoopStack.empty() && !LoopEncloses(mLoopStack.back(), mCallStack))
            mLoopStack.pop_back();
        if (mLoopStack.empty())
            return Next::Advance;
        LoopFrame& loop = mLoopStack.back();
        // Drops the blocks and calls inside the body: for a loop at depth 1 the body is at 2, so a
        // break in a conditional at 3 pops one frame.
        while (mCallDepth > loop.mCallDepth + 1)
            PopCall();
        // Past the end of the body, Unwind treats the pass as complete. A continue thus uses up
        // one pass, and a break sets the count to 1 so that it ends even an endless loop.
        mCommandIndex = static_cast<int>(mCommands->size());
        if (command.mCode == kCommandBreak)
            loop.mPassesLeft = 1;
        return Next::NoAdvance;
    }
    case kCommandIf:
    case kCommandUnless: {
        // The comparison flips the condition for "unless": a true "cond" runs the block of "if"
        // and skips that of "unless".
        bool run = GetAttributeBool(L"cond") != (command.mCode == kCommandUnless);
        if (run)
            return Next::Advance;
        ++mCommandIndex;
        return Next::NoAdvance;
    }
    default:
        return Next::Advance;
    }
}

// The order of the tests decides who gets a command: first those that need no target, then an
// object by "id", a button, the general commands, variables, the listener and last the owner. The
// first match usually ends the search.
Animator::Next Animator::ExecuteBuiltIn(const ScriptCommand& command)
{
    const int code = command.mCode;
    switch (code) {
    case kCommandWait:
    case kCommandWaitForAnimations:
    case kCommandPause:
    case kCommandPersist:
    case kCommandClick:
        return RunWaitCommand(command, nullptr, nullptr);
    case kCommandNoticeMenu:
        return RunNoticeMenu(command);
    case kCommandStop:
        // With an id only that object's animations are stopped, further down, and the script goes
        // on.
        if (HasAttribute(L"id"))
            break;
        Stop();
        return Next::ReturnRunning;
    case kCommandAdd:
        if (HasAttribute(L"button") || HasAttribute(L"image") || HasAttribute(L"text") || HasAttribute(L"textbox") ||
            HasAttribute(L"template")) {
            RunObjectCommand(command, nullptr, nullptr);
            return Next::Advance;
        }
        break;
    case kCommandAddRect:
    case kCommandPlay:
    case kCommandOverlay:
        RunObjectCommand(command, nullptr, nullptr);
        return Next::Advance;
    case kCommandCall: {
        // The name and variables are read while the call is still the current command; after that
        // the position moves.
        std::wstring name = GetAttribute(L"animation");
        DefineVariables(command, *this, L"animation");
        // The saved position is already behind the call, so the caller goes on with the next
        // command.
        ++mCommandIndex;
        PushCall(mCommands, mCommandIndex);
        mCommands = &GetAnimationDefinition(name).mCommands;
        mCommandIndex = 0;
        return Next::NoAdvance;
    }
    case kCommandLoadAfter:
        QueueAfterByName(std::wstring(GetAttribute(L"animation")));
        return Next::Advance;
    case kCommandDefine:
        DefineVariables(command, *this, {});
        return Next::Advance;
    default:
        break;
    }

    // An id that finds nothing falls through to the later tests.
    if (DynamicWidget* object = FindObject(L"id")) {
        switch (code) {
        case kCommandSet:
        case kCommandChange:
        case kCommandPropel:
        case kCommandOscillate:
        case kCommandStopOscillation:
        case kCommandStopOscillations:
        case kCommandClamp:
        case kCommandStopClamp:
        case kCommandStopClamps:
            RunObjectCommand(command, object, nullptr);
            break;
        case kCommandStop:
            object->StopAnimations();
            break;
        case kCommandMove:
        case kCommandArc:
        case kCommandRotate:
        case kCommandSpin:
        case kCommandRotationAxis:
        case kCommandSetCenter:
        case kCommandFlip:
        case kCommandFade:
        case kCommandFadeOut:
        case kCommandFadeInOut:
        case kCommandFlicker:
        case kCommandFadeAlpha:
        case kCommandBlend:
        case kCommandCull:
        case kCommandTesselate:
        case kCommandShader:
        case kCommandSetShaderConstant:
        case kCommandCircle:
        case kCommandFlash:
        case kCommandCycle:
        case kCommandCycleMask:
        case kCommandSetFrame:
        case kCommandFadeToFrame:
        case kCommandSetMaskFrame:
        case kCommandMaskRect:
        case kCommandBob:
        case kCommandSway:
        case kCommandScale:
        case kCommandExpand:
        case kCommandZoom:
        case kCommandScaleInOut:
        case kCommandRecursive:
        case kCommandClip:
        case kCommandShear:
            RunObjectCommand(command, object, nullptr);
            break;
        case kCommandTime:
        case kCommandDefineIn:
        case kCommandWhenDone:
            RunObjectGroupCommand(command, object);
            break;
        case kCommandSetMask:
        case kCommandAttach:
        case kCommandReplace:
        case kCommandAnalyze:
            RunObjectCommand(command, object, nullptr);
            break;
        case kCommandWaitFor:
        case kCommandWaitForAnimation:
            return RunWaitCommand(command, object, nullptr);
        default:
            RunWidgetCommand(object, command);
            break;
        }
        return Next::Advance;
    }

    if (HasAttribute(L"button")) {
        if (ScriptButton* button = FindButton(GetAttribute(L"button"))) {
            switch (code) {
            case kCommandPress:
            case kCommandDepress:
                // Presses return the wait command's own result, so they can hold the script; the
                // other button commands let it go on.
                return RunWaitCommand(command, nullptr, button);
            case kCommandMove:
            case kCommandAttach:
            case kCommandAnalyze:
                RunObjectCommand(command, nullptr, button);
                break;
            default:
                RunWidgetCommand(ScriptButtonWidget(*button), command);
                break;
            }
            return Next::Advance;
        }
    }

    switch (code) {
    case kCommandDo: {
        std::wstring action = GetAttribute(L"action");
        std::wstring parameter = GetAttribute(L"parameter");
        HandleAction(action, parameter, GetAttributeInt(L"object"));
        return Next::Advance;
    }
    case kCommandAnalyze:
        if (HasAttribute(L"image") || HasAttribute(L"font")) {
            RunObjectCommand(command, nullptr, nullptr);
            return Next::Advance;
        }
        break;
    case kCommandPushLayer:
        GetLayer();
        mLayerStack.push_back(Layer{mOwnerWidget, mOwnerWidgetId});
        return Next::Advance;
    case kCommandPopLayer:
        // A pop without a matching push is ignored and the owner stays.
        if (!mLayerStack.empty()) {
            mOwnerWidget = mLayerStack.back().mContainer;
            mOwnerWidgetId = mLayerStack.back().mId;
            mLayerStack.pop_back();
        }
        return Next::Advance;
    default:
        break;
    }

    // Once both objects exist the command ends here, even if its code is neither of the two
    // ordering ones.
    if (FindObject(L"id1") && FindObject(L"id2")) {
        if (code == kCommandPutInFront || code == kCommandPutBehind)
            PutInOrder(command, code == kCommandPutInFront);
        return Next::Advance;
    }

    switch (code) {
    // Reached only if no id or button has claimed the command, so a loop carrying the id of a live
    // object does not loop.
    case kCommandLoop:
    case kCommandBreak:
    case kCommandContinue:
    case kCommandIf:
    case kCommandUnless:
        return RunControlCommand(command);
    case kCommandSound:
    case kCommandStopSound:
    case kCommandStopSounds:
        RunSoundCommand(command);
        return Next::Advance;
    case kCommandWaitFor:
        if (HasAttribute(L"sound"))
            return RunWaitCommand(command, nullptr, nullptr);
        if (HasAttribute(L"voice"))
            return RunWaitCommand(command, nullptr, nullptr);
        break;
    case kCommandVoice:
    case kCommandStopVoice:
    case kCommandStopVoices:
    case kCommandPlayMusic:
    case kCommandStopMusic:
    case kCommandPauseMusic:
    case kCommandResumeMusic:
    case kCommandStartSoundLoop:
    case kCommandStopSoundLoop:
        RunSoundCommand(command);
        return Next::Advance;
    default:
        break;
    }

    // Tested this late because "name" also belongs to the shader commands, which an existing
    // object has already taken.
    if (HasAttribute(L"name")) {
        RunVariableCommand(command);
        return Next::Advance;
    }

    if (code == kCommandSignal && mListener) {
        // Message and stop flag are read before the listener is called, since its code may change
        // what the animator is doing.
        std::wstring message = GetAttribute(L"message");
        bool stop = GetAttributeBool(L"stop");
        if (message == L"complete")
            mListener->AnimationComplete(GetWidgetId());
        else
            mListener->AnimationSignal(GetWidgetId(), message);
        if (stop) {
            mWaitState = kWaitNone;
            return Next::ReturnRunning;
        }
        return Next::Advance;
    }

    // A command whose id or button was not found ends without effect instead of hitting the owner.
    // The cast gives null for a missing layer or one that is no widget.
    if (!HasAttribute(L"id") && !HasAttribute(L"button"))
        if (Widget* owner = dynamic_cast<Widget*>(GetLayer()))
            RunWidgetCommand(owner, command);
    return Next::Advance;
}
