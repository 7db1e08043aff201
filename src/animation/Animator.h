#pragma once
// The script engine of one widget: plays one AnimationDefinition at a time and keeps
// its place (command list, index, call and loop stacks), the script's text variables,
// the objects and buttons the script made, and a wait that the frame step
// (UpdateWait) or an event (a click, a button, a removal, a finished child) ends.
//
// Every number a script holds names a widget by its id through the live-widget table,
// never by address, so no entry point reaches a destroyed widget. A script that runs
// too long without waiting is halted by a step budget and goes on at the next frame.
//
// Sections (files): state, attributes, objects, buttons and events (Animator.cpp);
// the command loop and control flow (AnimatorRun.cpp); waits (AnimatorWaits.cpp);
// variables (AnimatorVariables.cpp); sound (AnimatorSound.cpp); widget-state
// commands (AnimatorWidgetCommands.cpp).

#include <deque>
#include <initializer_list>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "animation/AnimationDefinition.h"
#include "animation/AnimationListener.h"
#include "graphics/Color.h"
#include "widgets/ButtonListener.h"
#include "widgets/ClickListener.h"
#include "widgets/RemovalListener.h"

class Animator;
class AnimationWidget;
class ButtonWidget;
class DynamicWidget;
class EasingCurve;
class Font;
class Image;
class Widget;
class WidgetContainer;

// Commands one entry of RunScript may execute before the script is halted until the
// next frame step.
constexpr int kScriptStepBudget = 100000;
// Nested blocks and calls deeper than this stop the script.
constexpr int kMaxScriptCallDepth = 1000;
// The longest text a script variable holds.
constexpr size_t kMaxScriptVariableLength = 1048576;
// The most tries or points of "get-point" and "pick".
constexpr int kMaxScriptTries = 10000;

enum WaitState : int {
    kWaitNone = 0,
    kWaitTimer = 1,
    kWaitObjectsAnimating = 2,
    kWaitObject = 3,
    kWaitAnimation = 4,
    kWaitChildren = 5,
    kWaitSound = 6,
    kWaitVoice = 7,
    kWaitClick = 8,
    kWaitPress = 9,
    kWaitDepress = 10,
    kWaitNotice = 11,
    kWaitCustom = 12,  // ended by the game class that entered it
};

enum CustomCommandResult : int {
    kCommandNotHandled = 0,
    kCommandHandledStop = 1,
    kCommandHandledContinue = 2,
};

enum ButtonActionKind : int {
    kButtonNone = 0,
    kButtonLaunch = 1,
    kButtonCall = 2,
    kButtonAction = 3,
};

struct CallFrame {
    const std::vector<ScriptCommand>* mCommands;
    int mIndex;
};

struct LoopFrame {
    const std::vector<ScriptCommand>* mCommands;
    int mIndex;       // of the "loop" command
    int mPassesLeft;  // 0 = endless
    int mCallDepth;   // at which the loop command stands
};

struct ScriptButton {
    ButtonWidget* mButton = nullptr;
    int mWidgetId = 0;  // mButton's id: the button is used only while that id lives
    std::wstring mId;
    std::wstring mHoverScript;
    std::wstring mLeaveScript;
    std::wstring mTarget;
    std::wstring mParameter;
    bool mOnRelease = false;
    int mObject = 0;
    int mKind = kButtonNone;
};

// A registered object: used only while its id is alive.
struct ScriptObject {
    DynamicWidget* mWidget = nullptr;
    int mId = 0;
};

// The event sink of an Animator: removals of its objects, clicks, its buttons' events.
class AnimatorDispatch : public RemovalListener, public ClickListener, public ButtonListener {
public:
    explicit AnimatorDispatch(Animator* animator) : mAnimator(animator) {}

    void WidgetRemoved(int id) override;
    void PreMouseDown(int clickCount) override;
    void PostMouseDown(int clickCount) override;
    void ButtonPressed(int id) override;
    void ButtonClicked(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;

    bool mPressSeen = false;
    Animator* mAnimator;
};

class Animator : public AnimationReporter {
public:
    Animator();
    ~Animator() override;

    virtual void Play(AnimationDefinition* definition);
    virtual void PlayByName(const std::wstring& name);
    virtual void QueueAfter(AnimationDefinition* definition);
    virtual void QueueAfterByName(const std::wstring& name);
    virtual void PlayOrQueue(AnimationDefinition* definition);
    virtual void PlayOrQueueByName(const std::wstring& name);
    virtual bool RestartIfPlaying(const std::wstring& name);
    virtual void Restart();
    virtual void RemoveObjects(bool clearVariables);
    virtual void Stop();
    virtual void Rewind();
    virtual int RunCustomCommand(const ScriptCommand& command);
    virtual void OnScriptFinished();
    virtual void OnEmptyScript();
    virtual bool IsAnyObjectAnimating();
    virtual bool IsActive() = 0;
    virtual WidgetContainer* GetParentWidget() = 0;
    virtual int GetWidgetId() = 0;
    virtual void SetListenForClicks(bool on) = 0;
    virtual WidgetContainer* GetPauseOwner() = 0;
    virtual void OnButtonAdded(ScriptButton& button);
    virtual void RunButtonAction(ScriptButton& button);
    virtual void HandleAction(const std::wstring& action, const std::wstring& parameter, int object);

    // ---- attributes of the current command (names match exactly) ----
    // The current command, null when the index is outside the command list.
    const ScriptCommand* GetCurrentCommand() const;
    bool HasAttribute(std::wstring_view name) const;
    const std::wstring& GetRawAttribute(std::wstring_view name) const;
    // The text, or the value of the variable it names (one level).
    const std::wstring& GetAttribute(std::wstring_view name) const;
    std::wstring GetAttributeOr(std::wstring_view name, const std::wstring& fallback) const;
    int GetAttributeInt(std::wstring_view name) const;
    int GetAttributeIntOr(std::wstring_view name, int fallback) const;
    float GetAttributeFloat(std::wstring_view name) const;
    float GetAttributeFloatOr(std::wstring_view name, float fallback) const;
    bool GetAttributeBool(std::wstring_view name) const;
    bool GetAttributeBoolOr(std::wstring_view name, bool fallback) const;
    Image* GetAttributeImage(std::wstring_view name) const;
    int GetAttributeSound(std::wstring_view name) const;
    int GetAttributeMusic(std::wstring_view name) const;
    int GetAttributeVoice(std::wstring_view name) const;
    Font* GetAttributeFont(std::wstring_view name) const;
    bool EvaluateCondition(const std::wstring& text) const;
    std::vector<std::wstring> SplitCommaList(std::wstring_view name, bool raw) const;
    // The curve named by the text, with the current command's curve parameters; the
    // caller owns it, null for an unknown name.
    EasingCurve* ParseCurve(const std::wstring& name);

    // ---- variables ----
    void SetVariable(const std::wstring& name, const std::wstring& value);
    void SetVariableInt(const std::wstring& name, int value);
    void SetVariableFloat(const std::wstring& name, float value);
    void SetVariableDouble(const std::wstring& name, double value);
    // The value, or null when no such variable exists.
    const std::wstring* FindVariable(std::wstring_view name) const;

    // ---- objects and buttons ----
    // The layer new objects go into, and the current one (live, or the script's own widget).
    void SetLayer(Widget* layer);
    WidgetContainer* GetLayer();

    void RegisterObject(const std::wstring& name, DynamicWidget* widget);
    DynamicWidget* FindObject(std::wstring_view attributeName) const;
    // The live object under a name, null when none.
    DynamicWidget* FindObjectByName(const std::wstring& name) const;
    // Enters a script button made by the script or by game code: its widget reports
    // to this Animator, which watches its removal.
    ScriptButton& AddScriptButton(const ScriptButton& button);
    ScriptButton* FindActiveButton();
    ScriptButton* FindButton(const std::wstring& id);

    // ---- text objects (AnimatorTextObjects.cpp) ----
    // The text object of the current "add" (or the "to" object it paints into).
    DynamicWidget* AddTextObject(int textDy, int paddingBottom);
    // Opaque white with "red", "green", "blue", "alpha" fractions x 255 where given.
    Color GetAttributeColor() const;

    bool IsFinished() const;
    bool IsIdle() const;
    void StopSoundLoops();

    bool RunScript(bool resume);
    void UpdateWait(float steps);
    void RunWidgetCommand(Widget* widget, const ScriptCommand& command);

    // ---- events ----
    void OnObjectRemoved(int id);
    void OnClick();
    void OnButtonEnter(int id);
    void OnButtonLeave(int id);
    void OnButtonPress(int id);
    void OnButtonDepress(int id);

    // A layer is used only while its widget lives (a set-layer object may go before the
    // script does); a gone layer falls back to the script's own widget.
    struct Layer {
        WidgetContainer* mContainer = nullptr;
        int mId = 0;  // of the widget the container is
    };
    WidgetContainer* mOwnerWidget = nullptr;
    int mOwnerWidgetId = 0;
    std::deque<Layer> mLayerStack;
    std::map<std::wstring, ScriptObject, std::less<>> mObjects;
    std::map<int, std::pair<ScriptObject, std::wstring>> mObjectIds;
    std::map<std::wstring, ScriptButton, std::less<>> mButtonsByName;
    std::map<int, ScriptButton> mButtonsById;
    std::list<LoopFrame> mLoopStack;
    float mWaitTimer = 0;
    int mCurrentButtonId = -1;
    int mWaitState = kWaitNone;
    AnimationDefinition* mDefinition = nullptr;
    const std::vector<ScriptCommand>* mCommands = nullptr;
    int mCommandIndex = 0;
    std::vector<CallFrame> mCallStack;
    int mCallDepth = 0;
    std::map<int, AnimationWidget*> mRunningChildren;
    std::map<int, int> mSoundLoops;
    AnimatorDispatch mDispatch;
    DynamicWidget* mNoticeMenu = nullptr;
    int mNoticeMenuId = 0;
    bool mUnpauseOwner = false;
    bool mSavedPauseWhenBehind = false;
    DynamicWidget* mWaitObject = nullptr;
    AnimationWidget* mWaitAnimation = nullptr;
    int mWaitObjectId = 0;
    int mWaitSoundId = 0;
    bool mKeepScriptOnDetach = false;
    ScriptTextMap mVariables;
    // The step budget ran out: the script goes on at the next frame step, at the
    // command it halted on.
    bool mHaltedByBudget = false;

protected:
    // What the interpreter does after a built-in command.
    enum class Next { Advance, NoAdvance, ReturnRunning, ReturnFinished };

    Next ExecuteBuiltIn(const ScriptCommand& command);
    // The commands that add objects, set properties and measure, in their places of
    // the table (AnimatorObjectCommands.cpp); object and button are those of the group.
    void RunObjectCommand(const ScriptCommand& command, DynamicWidget* object, ScriptButton* button);

    void PushCall(const std::vector<ScriptCommand>* commands, int index);
    void PopCall();
    void AdvanceInto();
    bool Unwind();
    void ResetPosition();
    ScriptButton* FindButtonByWidget(int widgetId);
    // A press or a release over a script button: ends the wait for it, or runs its action.
    void OnButtonEvent(int id, int awaitingState, bool onRelease);
    bool IsLive(const ScriptObject& object) const;

    Next RunControlCommand(const ScriptCommand& command);
    Next RunWaitCommand(const ScriptCommand& command, DynamicWidget* object, ScriptButton* button);
    Next RunNoticeMenu(const ScriptCommand& command);
    void RunSoundCommand(const ScriptCommand& command);
    bool RunVariableCommand(const ScriptCommand& command);
    void DefineVariables(const ScriptCommand& command, Animator& target, std::wstring_view skip);
    void RunObjectGroupCommand(const ScriptCommand& command, DynamicWidget* object);
    void MergeInto(Widget* widget);
    void GetPoint(Widget* widget);
    void Pick(Widget* widget);
    void PutInOrder(const ScriptCommand& command, bool inFront);
    // Ends a wait that a click could end: the "clicked" variable, listening off.
    void EndClickWait(bool clicked);
    void SetVariableChecked(const std::wstring& name, std::wstring value);

    // ---- objects: adding, attaching, properties, measuring (ScriptObjects: AnimatorObjectCommands.cpp,
    // AnimatorPropertyCommands.cpp, AnimatorAnalyze.cpp) ----
    void AddScriptButtonObject();
    void AddImageObject();
    void AddRectObject();
    void AddCountingNumber();
    void PlayChild(const ScriptCommand& command);
    void PlayOverlay(const ScriptCommand& command);
    // Every attribute but the skipped ones becomes a variable of the child.
    void PassVariables(const ScriptCommand& command, Animator& child, std::initializer_list<std::wstring_view> skip);
    void ListenToChild(AnimationWidget* child);
    Widget* FindAttachTarget();
    void AttachObject(DynamicWidget* object);
    void AttachButton(ScriptButton& button);
    void MoveButton(ScriptButton& button);
    void RunPropertyCommand(const ScriptCommand& command, DynamicWidget* object);
    void Analyze(DynamicWidget* object, ScriptButton* button);
};

// Takes steps from the budget of the running script entry; false once it is spent
// (always true outside a script).
bool ConsumeScriptSteps(int steps);
// Long texts cost steps in proportion to their length (one per kScriptCharsPerStep
// characters read or written), so a script working on huge variables halts in time.
constexpr size_t kScriptCharsPerStep = 256;
void ChargeScriptText(size_t length);
// The budget of an outermost RunScript entry; 0 or less restores kScriptStepBudget.
void SetScriptStepBudget(int budget);

// The button's widget; its listener becomes the dispatch, which watches its removal;
// and the listener is cleared again when it is still the dispatch.
Widget* ScriptButtonWidget(const ScriptButton& button);
void AttachScriptButton(ScriptButton& button, AnimatorDispatch& dispatch);
void DetachScriptButton(ScriptButton& button, AnimatorDispatch& dispatch);

// The text of a float as scripts store it ("%f").
std::wstring FormatScriptFloat(double value);
// A script number as an int: saturating at the int bounds, 0 for NaN.
int SaturateToInt(double value);
