#pragma once
// The level's scripted panels: a panel (ToolbarInterface) whose script builds buttons,
// meters and goal lists and reads facts of the game through the panel's own commands;
// the hover panels of grid items are such panels. The level's toolbar (Toolbar, reached
// only through gToolbar) shows the generic script or the clicked item's one, owns the
// hover panel and turns its buttons' action names into actions. Object numbers in the
// scripts are widget ids and live-value handles; a number naming nothing makes nothing.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "animation/Animation.h"
#include "animation/PassiveWidget.h"
#include "widgets/ButtonWidget.h"

class GoalTracker;
class Image;
class InteractiveMenu;

class ToolbarInterface : public AnimationWidget {
public:
    explicit ToolbarInterface(const std::wstring& scriptName);
    ~ToolbarInterface() override;

    // Restarts the panel when it shows that item or refreshes for every item.
    virtual void RefreshItem(int itemId);
    virtual void Reset();

    bool RestartIfPlaying(const std::wstring& name) override;
    // Runs the script again, keeping the hovered button and the meters it rebuilds alike.
    void Restart() override;
    void RemoveObjects(bool clearVariables) override;
    int RunCustomCommand(const ScriptCommand& command) override;
    // A panel stays when its script ends.
    void OnScriptFinished() override {}

    int mShownItemId = -1;  // widget id of the item the panel shows, -1 for none
    bool mRefreshAll = false;
    std::map<std::wstring, ButtonWidget*> mButtons;
    std::map<std::wstring, Widget*> mNamedWidgets;
    // Grey copies of icons, by the icon they stand for; owned here.
    std::map<Image*, std::unique_ptr<Image>> mGreyIcons;

private:
    void AddToolbarButton();
    void SetStallInfo();
};

class Toolbar : public ToolbarInterface {
public:
    explicit Toolbar(InteractiveMenu* owner = nullptr, int level = 0);
    ~Toolbar() override;

    void AddedToManager(WidgetManager* manager) override;
    void RefreshItem(int itemId) override;
    // Back to the generic script "toolbar", variables cleared.
    void Reset() override;
    void Restart() override;
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;

    // Replaces the shown hover panel (null removes it); the panel joins the grid.
    virtual void ShowHoverPanel(int itemId, ToolbarInterface* panel);
    // A hover panel that ended or left is forgotten.
    void AnimationComplete(int widgetId) override;

    InteractiveMenu* mOwner;
    int mLevel;
    int mHoverItemId = -1;
    ToolbarInterface* mHoverPanel = nullptr;
};

// The running level's toolbar; null outside a level, and every call is skipped then.
extern Toolbar* gToolbar;
// Shows the in-game options of a level; set by the game, which owns that menu.
extern std::function<void(int level)> gShowGameOptions;

// A toolbar button: a button with an icon drawn centred over it.
class ToolbarButton : public ButtonWidget {
public:
    ToolbarButton(int x, int y, const std::wstring& baseName, const std::wstring& label, bool localize);
    ToolbarButton(const std::wstring& label, int x, int y, Image* normal, Image* down, Image* over, Image* disabled);

    void Draw(Graphics* g) override;
    // The look of an item that cannot be used, without disabling: the "DisabledItemButton"
    // images when it has no disabled image, and a grey icon (one copy per icon, in the map).
    void ShowDisabled(std::map<Image*, std::unique_ptr<Image>>& greyIcons);

    Image* mIcon = nullptr;
};

// A fill bar watching a float through its live-value handle; once the handle is revoked
// it keeps what it shows.
class Meter : public PassiveWidget {
public:
    Meter(int x, int y, int valueHandle, Image* base, Image* front);

    void OnUpdateFrame(float steps) override;
    void Draw(Graphics* g) override;

    Image* mFront;
    float mShown = 0;
    int mValueHandle;
};

// The level's goals drawn by the goal tracker.
class GoalList : public DynamicWidget {
public:
    GoalList(GoalTracker* tracker, const std::wstring& font, const std::wstring& highlightFont, int x, int y, int dx,
             int dy, int rows);

    void Draw(Graphics* g) override;

    GoalTracker* mGoalTracker;
    std::wstring mFont;
    std::wstring mHighlightFont;
    int mGoalX, mGoalY, mDx, mDy, mRows;
};
