/*
 * Runs a tutorial script that alternates between changing the game's interface and waiting for
 * something to happen. RunCustomCommand carries out a command and either lets the script go on or
 * records a wait kind and stops it. Later a Notify hook, or the end of a popup, checks that kind
 * and calls Resume. The toolbar and HUD subclasses feed those hooks through gTutorial, which is
 * set in the constructor and cleared on removal or destruction. One wait is pending at a time, so
 * its details, such as mAmount and the goal fields, live in plain members that the next wait
 * overwrites.
 */
#include "game/world/Tutorial.h"

#include <cmath>
#include <initializer_list>

#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/world/FoodStall.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/Office.h"
#include "game/world/PlayerCash.h"
#include "game/world/Plot.h"
#include "game/world/QueueActions.h"
#include "game/world/Stall.h"
#include "game/world/TrashCan.h"
#include "game/world/TutorialGrid.h"
#include "graphics/Fonts.h"
#include "resources/Constants.h"
#include "widgets/ButtonWidget.h"
#include "widgets/WidgetManager.h"

namespace {

// Drops the fraction toward zero, so 12.7 gives 12 and -12.7 gives -12. The value must fit in an
// int.
int Truncated(float value)
{
    return static_cast<int>(std::trunc(value));
}

// The goal kinds a goal wait may name, in the order they are looked for.
constexpr const wchar_t* kGoalKinds[] = {L"stall", L"commodity", L"worker", L"action", L"type"};

// These command names double as goal event types: the name is stored in mGoalType and compared
// with the type of each reported event.
bool IsGoalCommand(const std::wstring& name)
{
    return name == L"sell" || name == L"cash" || name == L"buy" || name == L"own" || name == L"achieve" ||
           name == L"do";
}

}  // namespace

// The hooks can find the tutorial from construction on, before it joins a manager. The skip button
// is a child widget whose id is stored beside its pointer, so that later code can check it still
// exists before using it. Without a "bold2" font the button keeps the font it has.
Tutorial::Tutorial(const std::wstring& scriptName, TutorialToolbar* toolbar, Hud* hud, InteractiveMenu* owner)
    : AnimationWidget(scriptName, 0, 0, true), mToolbar(toolbar), mHud(hud), mOwner(owner)
{
    gTutorial = this;
    mDepth = 1;
    mSkipButton = new ButtonWidget(0, 0, L"SkipTutorial", L"skip_tutorial", true);
    mSkipButton->Move(static_cast<float>(Constants::GetInt(L"skip_tutorial_x")),
                      static_cast<float>(Constants::GetInt(L"skip_tutorial_y")));
    auto font = gFontMap().find(L"bold2");
    if (font != gFontMap().end())
        mSkipButton->SetFont(font->second);
    mSkipButton->mDepth = 1;
    mSkipButtonId = mSkipButton->mId;
    AddWidget(mSkipButton);
}

Tutorial::~Tutorial()
{
    // Another tutorial may have taken over the global since; clearing it unconditionally would cut
    // that one off from its events.
    if (gTutorial == this)
        gTutorial = nullptr;
}

void Tutorial::AddedToManager(WidgetManager* manager)
{
    // Listening before the script starts: a script that ends at once removes the
    // tutorial inside the start, and the removal then takes the listener away again.
    if (manager)
        manager->AddClickListener(this);
    AnimationWidget::AddedToManager(manager);
}

void Tutorial::RemovedFromManager(WidgetManager* manager)
{
    ReleaseHolds();
    // Clearing the global already here, not just in the destructor, keeps events from reaching a
    // tutorial that has left its manager but still exists.
    if (gTutorial == this)
        gTutorial = nullptr;
    if (manager)
        manager->RemoveClickListener(this);
    AnimationWidget::RemovedFromManager(manager);
}

void Tutorial::ReleaseHolds()
{
    // Every hold goes, also one whose wait has ended: left on, its later picks would never
    // reach a worker and outside presses would never end the action.
    for (ItemQueueAction* action :
         std::initializer_list<ItemQueueAction*>{gGetInputsAction, gDeliverDrinksAction, gCleanTrashAction})
        if (action && action->mTutorialHold)
            action->SetTutorialHold(false);
    // A judge past its pick listens to no presses any more; releasing would make it listen.
    if (gJudgeAction && gJudgeAction->mTutorialHold && gJudgeAction->mPicking)
        gJudgeAction->SetTutorialHold(false);
}

void Tutorial::RemoveSelf()
{
    // The lookup goes by id and the pointer is only compared, so a button that has already gone is
    // never dereferenced.
    if (mSkipButton && FindLiveWidget(mSkipButtonId) == mSkipButton)
        mSkipButton->RemoveSelf();
    mSkipButton = nullptr;
    AnimationWidget::RemoveSelf();
}

void Tutorial::ButtonPressed(int id)
{
    if (mSkipButton && id == mSkipButtonId)
        SkipTutorial();
}

void Tutorial::SkipTutorial()
{
    // Enabling comes first because it needs the toolbar and grid through this object; removal is
    // the last step.
    EnableAll();
    if (mToolbar)
        mToolbar->Restart();
    RemoveSelf();
}

// Only records the wait. The script pauses because the command that calls this returns
// kCommandHandledStop.
void Tutorial::WaitFor(int kind)
{
    mWaitKind = kind;
    mWaitState = kWaitCustom;
}

bool Tutorial::IsWaitingFor(int kind) const
{
    // Both tests are needed. mWaitKind keeps its old value after a wait ends and starts as
    // kTutorialWaitPress, so the kind alone would report waits that are not running.
    return mWaitState == kWaitCustom && mWaitKind == kind;
}

// The script may run on into further commands, start a new wait or end the tutorial before this
// returns. Callers therefore make it their last step, after their own state is settled.
void Tutorial::Resume()
{
    RunScript(true);
}

// Gives null without an owner, without a grid, or when the grid is of another type. Callers test
// for that and then leave out the grid part of their work.
TutorialGrid* Tutorial::GetGrid() const
{
    return mOwner ? dynamic_cast<TutorialGrid*>(mOwner->mGrid) : nullptr;
}

void Tutorial::RemovePopup()
{
    if (mPopup && FindLiveWidget(mPopupId) == mPopup)
        mPopup->RemoveSelf();
    mPopup = nullptr;
    mPopupId = 0;
}

// Lifts what the script switched off in the toolbar and the grid, and hides the skip button. A
// pending wait and the holds on queue actions are untouched; the holds go in RemovedFromManager.
void Tutorial::EnableAll()
{
    if (mToolbar)
        mToolbar->SetAllButtonsDisabled(false);
    if (TutorialGrid* grid = GetGrid()) {
        grid->ClearDisabledFeatures();
        grid->SetItemsDisabled(false);
    }
    if (mSkipButton)
        mSkipButton->SetVisible(false);
}

void Tutorial::PreMouseDown(int)
{
    if (IsWaitingFor(kTutorialWaitPress) && mPopup) {
        mPopup->PlayByName(L"tutorial_popup_done");
        // The press does not resume the script itself: it starts the closing animation, and
        // AnimationComplete resumes when that ends. Changing the kind also makes further presses
        // during the closing do nothing.
        mWaitKind = kTutorialWaitPopupClose;
    }
}

void Tutorial::AnimationComplete(int id)
{
    AnimationWidget::AnimationComplete(id);
    if (!mPopup || id != mPopupId)
        return;
    // The popup is forgotten before resuming, because the resumed script may create a new one and
    // these lines would then wipe out its pointer.
    mPopup = nullptr;
    mPopupId = 0;
    // Both kinds count, so a popup that ends without a press still lets the script go on. A popup
    // closed by "popup-done" meets neither unless a press is awaited, and is just forgotten.
    if (IsWaitingFor(kTutorialWaitPress) || IsWaitingFor(kTutorialWaitPopupClose))
        Resume();
}

// Returns continue to go straight to the next command, stop after setting up a wait, or not
// handled for an unknown name or a command that lacks what it needs. Some hooks read the waiting
// command's attributes later through GetAttribute, so they depend on that command still being the
// current one. A missing toolbar, grid or action mostly turns a command into a no-op, so that the
// script does not stall.
int Tutorial::RunCustomCommand(const ScriptCommand& command)
{
    const std::wstring& name = command.mName;
    if (name == L"toolbar") {
        if (!mToolbar)
            return kCommandHandledContinue;
        // "load" wins when both attributes are present.
        if (HasAttribute(L"load"))
            mToolbar->PlayByName(GetAttribute(L"load"));
        else if (HasAttribute(L"load-after"))
            mToolbar->QueueAfterByName(GetAttribute(L"load-after"));
        else
            return kCommandNotHandled;
        return kCommandHandledContinue;
    }
    if (name == L"wait-for-toolbar") {
        mAwaitedToolbarScript = GetAttribute(L"load");
        WaitFor(kTutorialWaitToolbarLoad);
        return kCommandHandledStop;
    }
    if (name == L"popup") {
        // Only one popup is tracked, so the old one must go before its pointer is overwritten.
        RemovePopup();
        auto* popup = new AnimationWidget(L"tutorial_popup", GetAttributeInt(L"x"), GetAttributeInt(L"y"), true);
        for (const wchar_t* variable : {L"text", L"textbox", L"width"})
            popup->SetVariable(variable, GetAttribute(variable));
        // Pointer, id and listening are set before the popup is added, so a completion reported
        // during the adding would still be recognised.
        mPopup = popup;
        mPopupId = popup->mId;
        Listen(popup);
        AddWidget(popup);
        return kCommandHandledContinue;
    }
    if (name == L"remove-popup") {
        RemovePopup();
        return kCommandHandledContinue;
    }
    if (name == L"ok" || name == L"popup-done") {
        if (!mPopup)
            return kCommandNotHandled;
        // "popup-done" starts the closing and lets the script run on, while "ok" holds the script
        // until the player presses.
        if (name == L"popup-done") {
            mPopup->PlayByName(L"tutorial_popup_done");
            return kCommandHandledContinue;
        }
        mPopup->PlayByName(L"tutorial_popup_ok");
        WaitFor(kTutorialWaitPress);
        return kCommandHandledStop;
    }
    if (name == L"disable-buttons" || name == L"enable-buttons") {
        if (mToolbar)
            mToolbar->SetAllButtonsDisabled(name == L"disable-buttons");
        return kCommandHandledContinue;
    }
    if (name == L"disable-button" || name == L"enable-button") {
        // The button changes at once even when the command also waits for a toolbar. For enabling,
        // the id is remembered, so a button with that id added by the coming toolbar escapes the
        // general disabling.
        const bool waits = HasAttribute(L"wait-for-toolbar");
        if (waits) {
            mAwaitedToolbarScript = GetAttribute(L"wait-for-toolbar");
            WaitFor(kTutorialWaitToolbarLoad);
        }
        if (mToolbar)
            mToolbar->SetButtonDisabled(GetAttribute(L"id"), name == L"disable-button");
        return waits ? kCommandHandledStop : kCommandHandledContinue;
    }
    if (name == L"wait-for-button-click") {
        // This also enables the awaited button, which could otherwise not be clicked while all
        // buttons are disabled.
        if (mToolbar)
            mToolbar->AwaitButtonClick(GetAttribute(L"id"));
        WaitFor(kTutorialWaitButtonClick);
        return kCommandHandledStop;
    }
    if (IsGoalCommand(name)) {
        // The first kind present decides, so a command naming both a stall and a commodity waits
        // for the stall. For example, "sell" with a commodity and a quantity of 3 waits for three
        // sales of it. Without a quantity one is enough, and without a known kind there is no
        // wait.
        for (const wchar_t* kind : kGoalKinds) {
            if (!HasAttribute(kind))
                continue;
            mGoalType = name;
            mGoalKind = kind;
            mGoalItem = GetAttribute(kind);
            mGoalRemaining = GetAttributeIntOr(L"quantity", 1);
            WaitFor(kTutorialWaitGoalEvent);
            return kCommandHandledStop;
        }
        return kCommandHandledContinue;
    }
    if (name == L"wait-for-worker") {
        // With a worker already free there is nothing to wait for, and waiting for the next notice
        // could hold up the script.
        if (gOffice && gOffice->GetAvailableWorkers() > 0)
            return kCommandHandledContinue;
        WaitFor(kTutorialWaitWorker);
        return kCommandHandledStop;
    }
    if (name == L"wait-for-new-stall") {
        WaitFor(kTutorialWaitStall);
        return kCommandHandledStop;
    }
    if (name == L"wait-for-new-stalls") {
        mAwaitedStalls.clear();
        // Reads name1, name2 and so on up to the first gap: with name1 and name3 given, only name1
        // is awaited. The set also merges repeated names, so one new stall satisfies both.
        for (int i = 1;; ++i) {
            const std::wstring stall = GetAttribute(FormatString(L"name%d", i));
            if (stall.empty())
                break;
            mAwaitedStalls.insert(stall);
        }
        if (mAwaitedStalls.empty())
            return kCommandHandledContinue;
        WaitFor(kTutorialWaitStalls);
        return kCommandHandledStop;
    }
    if (name == L"wait-for-new-trashcan") {
        WaitFor(kTutorialWaitTrashCan);
        return kCommandHandledStop;
    }
    if (name == L"fill-trash") {
        TutorialGrid* grid = GetGrid();
        auto* can = grid ? dynamic_cast<TrashCan*>(grid->FindItemAt(GetAttributeInt(L"x"), GetAttributeInt(L"y")))
                         : nullptr;
        // At most one fill per frame of the full look, so a can that never shows full ends.
        const int fills = can ? Constants::GetInt(L"full_trash_frame") : 0;
        // One Fill moves the can by at most one frame however large the amount, hence the loop. If
        // the full frame is 4, an empty can needs four calls.
        for (int i = 0; i < fills && !can->mFull; ++i)
            can->Fill(100000.0f);
        return kCommandHandledContinue;
    }
    if (name == L"make-thirsty") {
        TutorialGrid* grid = GetGrid();
        if (auto* stall =
                grid ? dynamic_cast<FoodStall*>(grid->FindItemAt(GetAttributeInt(L"x"), GetAttributeInt(L"y")))
                     : nullptr)
            stall->BecomeThirsty();
        return kCommandHandledContinue;
    }
    if (name == L"wait-for-cash") {
        // The amount is stored before the test because NotifyCashChanged compares against it after
        // every change. It is shared with the queue waits below.
        mAmount = GetAttributeInt(L"amount");
        if (GetPlayerCash() >= mAmount)
            return kCommandHandledContinue;
        WaitFor(kTutorialWaitCash);
        return kCommandHandledStop;
    }
    if (name == L"wait-for-ingredients-gathered" || name == L"wait-for-trash-collected" ||
        name == L"wait-for-drinks-sent") {
        // Drinks are the default, and the two tests below replace both the action and the wait
        // kind, which must stay paired: the hook for that kind flushes the same action.
        ItemQueueAction* action = gDeliverDrinksAction;
        int kind = kTutorialWaitDrinks;
        if (name == L"wait-for-ingredients-gathered") {
            action = gGetInputsAction;
            kind = kTutorialWaitInputs;
        } else if (name == L"wait-for-trash-collected") {
            action = gCleanTrashAction;
            kind = kTutorialWaitTrashCans;
        }
        if (!action)
            return kCommandHandledContinue;
        // The hold keeps the player's picks in the queue, so that they can be counted up to the
        // amount and then handed over together.
        action->SetTutorialHold(true);
        WaitFor(kind);
        mAmount = GetAttributeInt(L"amount");
        return kCommandHandledStop;
    }
    if (name == L"wait-for-start-judging") {
        if (gJudgeAction)
            gJudgeAction->SetTutorialHold(true);
        WaitFor(kTutorialWaitJudgingStart);
        return kCommandHandledStop;
    }
    if (name == L"wait-for-finish-judging") {
        WaitFor(kTutorialWaitJudgingEnd);
        return kCommandHandledStop;
    }
    if (name == L"plots") {
        TutorialGrid* grid = GetGrid();
        if (!grid)
            return kCommandHandledContinue;
        if (HasAttribute(L"enable")) {
            const bool enable = GetAttributeBool(L"enable");
            for (Plot* plot : grid->GetPlots()) {
                // The mask lists flags to take away, so enabling clears the mouse bit and
                // disabling sets it.
                if (enable)
                    plot->mFlagsMod.mRemoveFlags &= ~WidgetFlags::AllowMouse;
                else
                    plot->mFlagsMod.mRemoveFlags |= WidgetFlags::AllowMouse;
            }
        }
        if (HasAttribute(L"highlight")) {
            // The previous highlights go first, so repeated commands do not pile up. An empty
            // attribute stops there and thus serves to switch highlighting off.
            if (mHighlights && FindLiveWidget(mHighlightsId) == mHighlights)
                mHighlights->RemoveSelf();
            mHighlights = nullptr;
            mHighlightsId = 0;
            const std::wstring script = GetAttribute(L"highlight");
            if (!script.empty()) {
                // One passive parent holds all the markers, so removing it later takes them away
                // together.
                mHighlights = new PassiveWidget(0, 0, nullptr, false);
                mHighlightsId = mHighlights->mId;
                AddWidget(mHighlights);
                for (Plot* plot : grid->GetPlots()) {
                    const DynamicWidget* root = plot->mRootWidget;
                    if (!root)
                        continue;
                    // Each marker sits at the centre of its plot's root widget: a root at x 100
                    // with a width of 45 gives 122.5, truncated to 122.
                    mHighlights->AddWidget(new AnimationWidget(script, Truncated(root->mX + root->mWidth / 2.0f),
                                                               Truncated(root->mY + root->mHeight / 2.0f), true));
                }
            }
        }
        return kCommandHandledContinue;
    }
    if (name == L"can-add") {
        // The raw "name" attribute names the variable to set. It becomes 1 when no reason speaks
        // against the stall's upgrade and 0 otherwise, so the script can branch on it.
        SetVariableInt(GetRawAttribute(L"name"), ListUpgradeReasonsByName(GetAttribute(L"stall")).empty() ? 1 : 0);
        return kCommandHandledContinue;
    }
    if (name == L"enable" || name == L"disable") {
        if (HasAttribute(L"feature"))
            if (TutorialGrid* grid = GetGrid())
                grid->SetFeatureDisabled(GetAttribute(L"feature"), name == L"disable");
        return kCommandHandledContinue;
    }
    if (name == L"disable-items" || name == L"enable-items") {
        if (TutorialGrid* grid = GetGrid())
            grid->SetItemsDisabled(name == L"disable-items");
        return kCommandHandledContinue;
    }
    if (name == L"enable-item") {
        if (TutorialGrid* grid = GetGrid())
            grid->EnableItemAt(GetAttributeInt(L"x"), GetAttributeInt(L"y"));
        return kCommandHandledContinue;
    }
    if (name == L"enable-all") {
        EnableAll();
        return kCommandHandledContinue;
    }
    if (name == L"show-skip" || name == L"hide-skip") {
        if (mSkipButton)
            mSkipButton->SetVisible(name == L"show-skip");
        return kCommandHandledContinue;
    }
    return kCommandNotHandled;
}

void Tutorial::NotifyButtonClicked(const std::wstring& id)
{
    // The awaited id is not stored; it is read from the "wait-for-button-click" command that is
    // still current.
    if (IsWaitingFor(kTutorialWaitButtonClick) && GetAttribute(L"id") == id)
        Resume();
}

void Tutorial::NotifyToolbarLoaded(const std::wstring& name)
{
    if (IsWaitingFor(kTutorialWaitToolbarLoad) && name == mAwaitedToolbarScript)
        Resume();
}

void Tutorial::NotifyGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                               int count)
{
    if (!IsWaitingFor(kTutorialWaitGoalEvent) || type != mGoalType || kind != mGoalKind)
        return;
    // A goal item equal to its kind acts as a wildcard: "stall" given as the stall accepts an
    // event for any stall. Otherwise the item must match exactly.
    if (item != mGoalItem && mGoalItem != mGoalKind)
        return;
    // Counts add up over several events. With 3 remaining, a count of 2 leaves 1 and the wait goes
    // on; another 2 gives -1 and resumes. A negative count raises the remainder again.
    mGoalRemaining -= count;
    if (mGoalRemaining < 1)
        Resume();
}

void Tutorial::NotifyWorkerAvailable()
{
    if (IsWaitingFor(kTutorialWaitWorker))
        Resume();
}

void Tutorial::NotifyStallAdded(Stall* stall)
{
    // Stalls are matched by the name of their upgrade, so one without an upgrade can satisfy no
    // wait.
    if (!stall || !stall->mUpgrade)
        return;
    const std::wstring& upgrade = stall->mUpgrade->mName;
    if (IsWaitingFor(kTutorialWaitStall) && upgrade == GetAttribute(L"name")) {
        // The raw "x" and "y" attributes name variables that receive the stall's position. They
        // are filled before resuming, so the next commands can already place things by them.
        if (HasAttribute(L"x") && stall->mRootWidget) {
            SetVariableInt(GetRawAttribute(L"x"), Truncated(stall->mRootWidget->mX));
            SetVariableInt(GetRawAttribute(L"y"), Truncated(stall->mRootWidget->mY));
        }
        Resume();
    } else if (IsWaitingFor(kTutorialWaitStalls)) {
        // Erasing a name that is not awaited changes nothing, so other stalls may be added in
        // between and the order does not matter.
        mAwaitedStalls.erase(upgrade);
        if (mAwaitedStalls.empty())
            Resume();
    }
}

void Tutorial::NotifyTrashCanAdded(TrashCan*)
{
    if (IsWaitingFor(kTutorialWaitTrashCan))
        Resume();
}

void Tutorial::NotifyCashChanged()
{
    if (IsWaitingFor(kTutorialWaitCash) && GetPlayerCash() >= mAmount)
        Resume();
}

// The held picks of the queue actions: once enough are queued they go to the worker in
// one go; the hold stays until the tutorial goes.
void Tutorial::NotifyTrashCansQueued(int count)
{
    // The count is compared as a running total and not summed here, so the caller must pass the
    // full number queued. The flush comes before resuming, so the picks are on their way when the
    // next commands run.
    if (!IsWaitingFor(kTutorialWaitTrashCans) || count < mAmount)
        return;
    if (gCleanTrashAction)
        gCleanTrashAction->FlushQueue();
    Resume();
}

void Tutorial::NotifyDrinksQueued(int count)
{
    if (!IsWaitingFor(kTutorialWaitDrinks) || count < mAmount)
        return;
    if (gDeliverDrinksAction)
        gDeliverDrinksAction->FlushQueue();
    Resume();
}

void Tutorial::NotifyInputsQueued(int count)
{
    if (!IsWaitingFor(kTutorialWaitInputs) || count < mAmount)
        return;
    if (gGetInputsAction)
        gGetInputsAction->FlushQueue();
    Resume();
}

void Tutorial::NotifyJudgingStarted()
{
    if (IsWaitingFor(kTutorialWaitJudgingStart))
        Resume();
}

void Tutorial::NotifyJudgingFinished()
{
    if (IsWaitingFor(kTutorialWaitJudgingEnd))
        Resume();
}

// ---- the tutorial's toolbar ----

TutorialToolbar::TutorialToolbar(InteractiveMenu* owner, int level) : Toolbar(owner, level) {}

// Disabling works on the buttons present now, while the flag makes OnButtonAdded treat later ones
// alike. Enabling restarts the toolbar instead of switching buttons back one by one. The flag must
// change before that restart, or buttons added by it would be disabled again.
void TutorialToolbar::SetAllButtonsDisabled(bool disabled)
{
    mAllDisabled = disabled;
    if (!disabled) {
        mAwaitedClickIds.clear();
        Restart();
        return;
    }
    for (auto& [widgetId, button] : mButtonsById) {
        // Buttons disabled for another reason are left alone and so keep their disabled image. Ids
        // in mEnabledIds are exempt.
        if (!button.mButton || !FindLiveWidget(widgetId) || button.mButton->mDisabled || mEnabledIds.count(button.mId))
            continue;
        button.mButton->SetDisabled(true);
        button.mButton->mDisabledImage = nullptr;
    }
}

void TutorialToolbar::SetButtonDisabled(const std::wstring& id, bool disable)
{
    // The exemption is recorded even when no such button exists yet, so it also applies to one
    // added later, and it outlasts toolbar restarts.
    if (disable)
        mEnabledIds.erase(id);
    else
        mEnabledIds.insert(id);
    if (ScriptButton* button = FindButton(id))
        button->mButton->SetDisabled(disable);
}

void TutorialToolbar::AwaitButtonClick(const std::wstring& id)
{
    // Unlike mEnabledIds, this exemption is temporary: it ends with the click or when all buttons
    // are enabled.
    mAwaitedClickIds.insert(id);
    if (ScriptButton* button = FindButton(id))
        if (button->mButton->mDisabled)
            button->mButton->SetDisabled(false);
}

void TutorialToolbar::OnButtonAdded(ScriptButton& button)
{
    // The base class goes first, so a button it has already disabled is recognised below and left
    // as it is.
    Toolbar::OnButtonAdded(button);
    if (!mAllDisabled || !button.mButton || button.mButton->mDisabled || mEnabledIds.count(button.mId) ||
        mAwaitedClickIds.count(button.mId))
        return;
    button.mButton->SetDisabled(true);
    button.mButton->mDisabledImage = nullptr;
}

void TutorialToolbar::RunButtonAction(ScriptButton& button)
{
    // Id and kind are copied because the action and the restart may replace the buttons, after
    // which the reference could no longer be used.
    const std::wstring id = button.mId;
    const int kind = button.mKind;
    // The exemption ends before the restart, so a rebuilt button with this id falls under the
    // general disabling again.
    mAwaitedClickIds.erase(id);
    Toolbar::RunButtonAction(button);
    if (kind != kButtonLaunch)
        Restart();
    if (gTutorial)
        gTutorial->NotifyButtonClicked(id);
}

void TutorialToolbar::PlayByName(const std::wstring& name)
{
    // The tutorial is told before the toolbar plays, so a script waiting for this name resumes
    // first and its button commands are in force when the new buttons are added.
    if (gTutorial)
        gTutorial->NotifyToolbarLoaded(name);
    Toolbar::PlayByName(name);
}

void TutorialToolbar::QueueAfterByName(const std::wstring& name)
{
    if (gTutorial)
        gTutorial->NotifyToolbarLoaded(name);
    Toolbar::QueueAfterByName(name);
}

void TutorialToolbar::PlayOrQueueByName(const std::wstring& name)
{
    // Going through the override above tells the tutorial exactly once; a second notice here could
    // end a later wait for the same name.
    QueueAfterByName(name);
}

// ---- the tutorial's HUD ----

TutorialHud::TutorialHud(InteractiveMenu* owner, int level) : Hud(owner, level) {}

void TutorialHud::ReportGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                                  int count)
{
    if (gTutorial)
        gTutorial->NotifyGoalEvent(type, item, kind, count);
    Hud::ReportGoalEvent(type, item, kind, count);
}

void TutorialHud::AddCash(int delta)
{
    // The balance must change first, because the hook ignores the delta and reads the player's
    // cash anew.
    Hud::AddCash(delta);
    if (gTutorial)
        gTutorial->NotifyCashChanged();
}
