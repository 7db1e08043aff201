#pragma once
// A tutorial level's guide: a script that shows popups, enables and disables toolbar
// buttons, grid items and features, and waits for game events, which reach it through
// the hooks below (called only while gTutorial is set). The tutorial's toolbar lets it
// disable the buttons and tells it of loaded scripts and clicks; the tutorial's HUD
// hands it goal events (before counting them) and cash changes (after applying them).

#include <set>
#include <string>

#include "animation/Animation.h"
#include "game/world/Hud.h"
#include "game/world/Toolbar.h"
#include "widgets/ClickListener.h"

class ButtonWidget;
class InteractiveMenu;
class PassiveWidget;
class Stall;
class TrashCan;
class TutorialGrid;
class TutorialHud;
class TutorialToolbar;

// What the tutorial script waits for (its wait state is then the custom one).
enum TutorialWait : int {
    kTutorialWaitPress = 0,
    kTutorialWaitPopupClose = 1,
    kTutorialWaitButtonClick = 2,
    kTutorialWaitToolbarLoad = 3,
    kTutorialWaitGoalEvent = 4,
    kTutorialWaitWorker = 5,
    kTutorialWaitStall = 6,
    kTutorialWaitStalls = 7,
    kTutorialWaitTrashCan = 8,
    kTutorialWaitDrinks = 9,
    kTutorialWaitCash = 10,
    kTutorialWaitInputs = 11,
    kTutorialWaitTrashCans = 12,
    kTutorialWaitJudgingStart = 13,
    kTutorialWaitJudgingEnd = 14,
};

class Tutorial : public AnimationWidget, public ClickListener {
public:
    explicit Tutorial(const std::wstring& scriptName = std::wstring(), TutorialToolbar* toolbar = nullptr,
                      Hud* hud = nullptr, InteractiveMenu* owner = nullptr);
    ~Tutorial() override;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void RemoveSelf() override;
    void ButtonPressed(int id) override;
    void PreMouseDown(int clickCount) override;
    void AnimationComplete(int id) override;
    int RunCustomCommand(const ScriptCommand& command) override;

    // Everything enabled, the toolbar rebuilt, the tutorial gone.
    void SkipTutorial();
    void WaitFor(int kind);
    bool IsWaitingFor(int kind) const;

    virtual void NotifyButtonClicked(const std::wstring& id);
    virtual void NotifyToolbarLoaded(const std::wstring& name);
    virtual void NotifyGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                                 int count);
    virtual void NotifyWorkerAvailable();
    virtual void NotifyStallAdded(Stall* stall);
    virtual void NotifyTrashCanAdded(TrashCan* can);
    virtual void NotifyCashChanged();
    virtual void NotifyTrashCansQueued(int count);
    virtual void NotifyDrinksQueued(int count);
    virtual void NotifyInputsQueued(int count);
    virtual void NotifyJudgingStarted();
    virtual void NotifyJudgingFinished();

    int mWaitKind = kTutorialWaitPress;
    TutorialToolbar* mToolbar;
    Hud* mHud;
    InteractiveMenu* mOwner;
    AnimationWidget* mPopup = nullptr;
    std::set<std::wstring> mAwaitedStalls;
    PassiveWidget* mHighlights = nullptr;
    ButtonWidget* mSkipButton = nullptr;
    int mAmount = 0;
    std::wstring mGoalType;
    std::wstring mGoalItem;
    std::wstring mGoalKind;
    int mGoalRemaining = 0;
    std::wstring mAwaitedToolbarScript;

private:
    void Resume();
    void ReleaseHolds();
    void EnableAll();
    void RemovePopup();
    TutorialGrid* GetGrid() const;
    // The widgets are used only while their ids live.
    int mPopupId = 0;
    int mHighlightsId = 0;
    int mSkipButtonId = 0;
};

// The tutorial that runs; null on every other level.
extern Tutorial* gTutorial;

class TutorialToolbar : public Toolbar {
public:
    TutorialToolbar(InteractiveMenu* owner, int level);

    void SetAllButtonsDisabled(bool disabled);
    void SetButtonDisabled(const std::wstring& id, bool disable);
    void AwaitButtonClick(const std::wstring& id);

    void PlayByName(const std::wstring& name) override;
    void QueueAfterByName(const std::wstring& name) override;
    // Tells the tutorial, then queues as QueueAfterByName does.
    void PlayOrQueueByName(const std::wstring& name) override;
    void OnButtonAdded(ScriptButton& button) override;
    void RunButtonAction(ScriptButton& button) override;

    bool mAllDisabled = false;
    std::set<std::wstring> mEnabledIds;
    std::set<std::wstring> mAwaitedClickIds;
};

class TutorialHud : public Hud {
public:
    TutorialHud(InteractiveMenu* owner, int level);

    void ReportGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                         int count) override;
    void AddCash(int delta) override;
};
