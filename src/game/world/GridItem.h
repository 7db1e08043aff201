#pragma once
// The base of everything that stands on a cell of the grid (plots, stalls, trash cans,
// the office): its cell and access cell, the action being performed on it, the persons
// attached to it (linked both ways), a hit test limited to named script objects, the
// selection that loads its toolbar script, a hover panel after a delay, the highlight
// and the construction-site animations. It draws nothing itself.

#include <set>
#include <string>
#include <vector>

#include "animation/Animation.h"
#include "widgets/RemovalListener.h"

class Action;
class Animator;
class GoalTracker;
class Image;
class GridManager;
class Person;

class GridItem;

// The live grid item a script's object number names; null for a number that names none.
GridItem* FindGridItem(int objectNumber);

class GridItem : public AnimationWidget, public RemovalListener {
public:
    GridItem(const std::wstring& name, const std::wstring& toolbarScript, bool small);
    ~GridItem() override;

    virtual void AddedToGrid();
    virtual void RemovedFromGrid();
    virtual void StartDemolition() {}
    virtual void SetPosition(int x, int y);
    virtual void SetInfoVariables(Animator* script);
    virtual std::vector<std::wstring> ListReasons() { return {}; }
    virtual int GetDrawOrderKey();

    void RemoveWidget(Widget* child) override;
    void OnUpdate() override;
    void Draw(Graphics* g) override;
    void MouseEnter() override;
    void MouseLeave() override;
    bool HitTest(float x, float y) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void ButtonPressed(int id) override;
    void ButtonMouseEnter(int id) override;
    void ButtonMouseLeave(int id) override;
    void WidgetRemoved(int id) override;

    void AddPerson(Person* person);
    void RemovePerson(Person* person);
    bool HasPersonNamed(const std::wstring& name) const;
    int CountActiveWorkers() const;
    void ReleasePersons();
    void ReleaseCustomers();
    void SetDepth(int depth);
    void ShowConstructionSite(const std::wstring& type);
    void EndConstructionSite();
    void RemoveHighlight();

    GridManager* mGridManager = nullptr;
    GoalTracker* mGoalTracker = nullptr;
    DynamicWidget* mSprite = nullptr;
    bool mOnGrid = false;
    Action* mAction = nullptr;
    int mCellX = 0;
    int mCellY = 0;
    int mAccessX = 0;
    int mAccessY = 0;
    DynamicWidget* mRootWidget = nullptr;
    std::set<std::wstring> mHitParts;
    std::vector<Person*> mPersons;
    std::wstring mName;
    std::wstring mToolbarScript;
    bool mSmall = false;
    AnimationWidget* mHighlight = nullptr;
    AnimationWidget* mConstructionSite = nullptr;
    bool mHoverEnabled = false;
    int mHoverCountdown = 0;
    int mHoverDelay = 0;
    bool mRefreshToolbarAlways = false;

protected:
    // mRootWidget to the screen point of the item's cell.
    void MoveRootToCell();
    // mSprite: the image centred on the root, registered in the script as "object".
    void MakeCentredSprite(Image* image);

private:
    // A child animation at the centre of the root object, joining the item's parent.
    AnimationWidget* MakeCentredAnimation(const std::wstring& script);
};
