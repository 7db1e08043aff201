#pragma once
// The strip at the top of the level screen and the level's goal engine: money, customers,
// the level clock and the goals. Every event that may count toward a goal reaches it as
// the level's GoalTracker; it reveals goals whose prerequisites are met, celebrates the
// completed ones and ends the level, won when every goal is complete, lost when the
// clock runs out in timed mode. The level end itself is in LevelEnd.cpp.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "animation/LiveValues.h"
#include "animation/PassiveWidget.h"
#include "game/world/GoalTracker.h"

class AnimationWidget;
class Image;
class InteractiveMenu;
struct GoalDefinition;

struct GoalStatus {
    std::wstring mText;
    std::wstring mProgressText;  // the count while it is not 0 and the goal not complete
    std::wstring mDisplayText;
    bool mComplete = false;
    bool mCelebrated = false;
    int mProgress = 0;
    bool mRevealed = false;
    const GoalDefinition* mDefinition = nullptr;
};

class Hud : public PassiveWidget, public GoalTracker {
public:
    Hud(InteractiveMenu* owner, int level);
    ~Hud() override;

    void OnUpdate() override;
    void RemoveWidget(Widget* child) override;
    void Draw(Graphics* g) override;
    void AnimationSignal(int widgetId, const std::wstring& message) override;

    void ReportGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                         int count) override;
    void AddCash(int delta) override;
    // Cash given back (a cancelled purchase): added as any cash, but not money earned, so
    // the level's total does not grow by it.
    void RefundCash(int amount);
    bool IsLevelOver() override { return mLevelOver; }
    void DrawGoals(Graphics* g, const std::wstring& font, const std::wstring& highlightFont, bool celebrate, int x,
                   int y, int dx, int dy, int rows) override;
    void StartTimer() override { mTimerStarted = true; }
    void PlaySound(const std::wstring& name) override;
    std::set<std::wstring> GetWantedCommodities() override;

    // Ends the level once: the play stops at once; the rest (persons released, the action
    // removed, sounds stopped, the record and the screens) follows when the traversal that
    // called it has returned.
    virtual void EndLevel(bool won);
    // The part of the level end that must not run inside a game object's own call.
    void FinishLevelEnd();

    std::vector<GoalStatus> mGoalStatuses;
    int mTimer = 0;
    bool mExpertFinish = false;
    bool mNewAchievement = false;
    Image* mGoalCompleteImage = nullptr;
    Image* mGoalIncompleteImage = nullptr;
    bool mLevelOver = false;
    Image* mMoneyImage = nullptr;
    Image* mClockImage = nullptr;
    Image* mPopulationImage = nullptr;
    int mTimerStart = 0;
    Image* mTimerEmptyImage = nullptr;
    Image* mTimerImage = nullptr;
    bool mTimerStarted = false;
    bool mUntimed = false;
    Image* mExpertIconImage = nullptr;
    int mExpertIconX = 0;
    bool mTimerRed = false;
    int mExpertThreshold = 0;
    int mWarningTime = 0;
    AnimationWidget* mWarningAnimation = nullptr;
    int mLevel = 0;
    InteractiveMenu* mOwner = nullptr;
    std::set<std::wstring> mWantedCommodities;
    bool mWantedDirty = true;

    bool mEndPending = false;   // the level was won before the grid was ready
    bool mEndFinished = false;  // the deferred part of the level end has run
    bool mEndWon = false;

protected:
    void OnGoalChanged(int index, bool wasComplete);
    void RefreshGoals();

private:
    // The number the money text watches: the player's cash while a player is selected.
    std::unique_ptr<LiveIntHandle> mCashHandle;
    int mNoCash = 0;
};

// The text of the population line: the template when it takes exactly one integer, else
// the number alone (logged once per template).
std::wstring FormatPopulation(const std::wstring& populationTemplate, int customers);
