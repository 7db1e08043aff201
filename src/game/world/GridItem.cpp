/*
 * Ties one object of the fair to the grid, the toolbar, its persons and the animations played over
 * it. Entering the widget manager sorts the item among its siblings and then announces it to the
 * grid; leaving undoes those ties before the base class lets go. The item covers the whole screen
 * while its root object carries the position, so hit testing and centring start from the root. The
 * highlight and the construction site are children of the item's parent and are watched, so that
 * their pointers are cleared if they go first.
 */
#include "game/world/GridItem.h"

#include <algorithm>

#include "game/world/Action.h"
#include "game/world/Grid.h"
#include "game/world/Person.h"
#include "game/world/Toolbar.h"
#include "game/world/TruncateToInt.h"
#include "graphics/Image.h"
#include "resources/Constants.h"
#include "widgets/WidgetApp.h"

GridItem* FindGridItem(int objectNumber)
{
    // A live widget of another class gives null as well, since dynamic_cast checks the real type
    // and passes a null pointer through.
    return dynamic_cast<GridItem*>(FindLiveWidget(objectNumber));
}

GridItem::GridItem(const std::wstring& name, const std::wstring& toolbarScript, bool small)
    : AnimationWidget(std::wstring(), 0, 0, false), mName(name), mToolbarScript(toolbarScript), mSmall(small)
{
    // Screen-sized, so that the coordinates of its children are screen coordinates.
    Resize(0, 0, GetWidgetApp()->GetAppWidth(), GetWidgetApp()->GetAppHeight());
    mMouseVisible = true;
    mRootWidget = new DynamicWidget(0, 0, nullptr, 1.0f);
    RegisterObject(L"self", mRootWidget);
    // The script's objects stand on the root object, a child of the item: the item's
    // position is the root's, and what the script adds is drawn there.
    AddWidget(mRootWidget);
    SetLayer(mRootWidget);
    mHitParts.insert(L"self");
    mHoverDelay = gIntConstantMap().Get(L"popup_delay");
}

GridItem::~GridItem()
{
    // Whichever of an item and a person goes first unlinks the other.
    for (Person* person : mPersons) {
        // The search allows for a person that has already dropped this item from its own list.
        auto it = std::find(person->mItems.begin(), person->mItems.end(), this);
        if (it != person->mItems.end())
            person->mItems.erase(it);
    }
}

void GridItem::AddedToGrid()
{
    mOnGrid = true;
    if (gGrid)
        gGrid->OnItemAdded(this);
}

void GridItem::RemovedFromGrid()
{
    mOnGrid = false;
}

void GridItem::SetPosition(int x, int y)
{
    // The item itself stays at 0, 0; moving it would break the match between child and screen
    // coordinates.
    mRootWidget->MoveTo(float(x), float(y));
}

int GridItem::GetDrawOrderKey()
{
    return MakeDrawOrderKey(mCellX, mCellY + 1, true);
}

void GridItem::SetInfoVariables(Animator* script)
{
    script->SetVariableInt(L"cannot-demolish", ListWorkerReasons().empty() ? 0 : 1);
    script->SetVariableInt(L"performing-action", mAction ? 1 : 0);
    // Without an action the variables below are left as they were, so a script has to test
    // performing-action before it reads them.
    if (!mAction)
        return;
    script->SetVariable(L"action-name", mAction->mName);
    script->SetVariable(L"action-progress", mAction->mProgressHandle.GetText());
    script->SetVariableInt(L"action-ptr", mAction->mId);
    script->SetVariableInt(L"can-cancel-action", mAction->CanCancel() ? 1 : 0);
}

void GridItem::RemoveWidget(Widget* child)
{
    AnimationWidget::RemoveWidget(child);
    // An item does not outlive its root. The pointer is cleared before RemoveSelf, so the null
    // checks in HitTest, OnUpdate and MakeCentredAnimation hold while the item goes.
    if (child == mRootWidget) {
        mRootWidget = nullptr;
        RemoveSelf();
    }
}

void GridItem::OnUpdate()
{
    AnimationWidget::OnUpdate();
    // Passes this line just on the step from 1 to 0: with a delay of 3, the third update opens the
    // panel. The count then rests at 0 until MouseEnter sets it again.
    if (mHoverCountdown <= 0 || --mHoverCountdown > 0)
        return;
    if (!gToolbar || !mRootWidget)
        return;
    auto* panel = new ToolbarInterface(mToolbarScript + L"_hover");
    panel->SetVariableFloat(L"item-x", mRootWidget->mX);
    panel->SetVariableFloat(L"item-y", mRootWidget->mY);
    panel->SetVariableInt(L"object", mId);
    panel->mDepth = 536870912;
    gToolbar->ShowHoverPanel(mId, panel);
}

void GridItem::Draw(Graphics* g)
{
    (void)g;
}

void GridItem::MouseEnter()
{
    AnimationWidget::MouseEnter();
    if (mHoverEnabled)
        mHoverCountdown = mHoverDelay;
}

void GridItem::MouseLeave()
{
    if (mHoverEnabled) {
        if (gToolbar)
            gToolbar->ShowHoverPanel(mId, nullptr);
        // Stops a countdown still running, or the panel would open after the pointer had left.
        mHoverCountdown = 0;
    }
    AnimationWidget::MouseLeave();
}

bool GridItem::HitTest(float x, float y)
{
    if (!mRootWidget)
        return false;
    // std::set keeps the names in order; the first object that is hit wins.
    for (const std::wstring& name : mHitParts) {
        DynamicWidget* object = FindObjectByName(name);
        if (!object || !object->mVisible)
            continue;
        // Objects are placed relative to the root, so both offsets come off; for the root itself
        // its own position must not be taken off twice. With the root at x 100 and an object at
        // -20, a pointer at 90 gives a local x of 10.
        const float localX = x - (mRootWidget->mX + (object == mRootWidget ? 0 : object->mX));
        const float localY = y - (mRootWidget->mY + (object == mRootWidget ? 0 : object->mY));
        if (object->HitTest(localX, localY))
            return true;
    }
    return false;
}

void GridItem::AddedToManager(WidgetManager* manager)
{
    AnimationWidget::AddedToManager(manager);
    mButtonListenerParent = this;
    // Without a parent SetDepth could do no more than store the value, so the stored depth is
    // applied now, before the grid hears of the item.
    SetDepth(mDepth);
    AddedToGrid();
}

void GridItem::RemovedFromManager(WidgetManager* manager)
{
    if (mOnGrid)
        RemovedFromGrid();
    EndConstructionSite();
    RemoveHighlight();
    ReleasePersons();
    AnimationWidget::RemovedFromManager(manager);
    if (gToolbar) {
        // A toolbar showing this item would keep the number of an object that is gone, so it is
        // reset; one showing something else is restarted.
        if (gToolbar->mShownItemId == mId)
            gToolbar->Reset();
        else
            gToolbar->Restart();
    }
}

AnimationWidget* GridItem::MakeCentredAnimation(const std::wstring& script)
{
    if (!mParent || !mRootWidget)
        return nullptr;
    // Halving as a float keeps the half pixel until the final truncation: a root at 10 that is 101
    // wide has its centre at 60.5, which becomes 60. The caller still has to add the animation to
    // the parent.
    const int x = TruncateToInt(mRootWidget->mX + float(mRootWidget->mWidth) / 2);
    const int y = TruncateToInt(mRootWidget->mY + float(mRootWidget->mHeight) / 2);
    return new AnimationWidget(script, x, y, true);
}

void GridItem::MoveRootToCell()
{
    const Point screen = GridToScreen(mCellX, mCellY);
    if (mRootWidget)
        mRootWidget->MoveTo(float(screen.mX), float(screen.mY));
}

void GridItem::MakeCentredSprite(Image* image)
{
    // The image may be a sheet, so one cell is centred, not the whole: 100 pixels in 4 columns
    // give a cell of 25 and an x of -12. A column or row count of 0 is taken as 1 to keep the
    // division valid.
    const int width = image ? image->mWidth / std::max(image->mNumCols, 1) : 0;
    const int height = image ? image->mHeight / std::max(image->mNumRows, 1) : 0;
    mSprite = new DynamicWidget(-(width / 2), -(height / 2), image, 1.0f);
    RegisterObject(L"object", mSprite);
    // The root has no picture of its own: the pointer finds the item by this one.
    mHitParts.insert(L"object");
}

void GridItem::ButtonPressed(int id)
{
    (void)id;
    // Pressing the item already shown changes nothing, so neither its toolbar script nor its
    // highlight is started again.
    if (gToolbar && gToolbar->mShownItemId == mId)
        return;
    if (gGrid)
        gGrid->SetHighlightedItem(this);
    if (AnimationWidget* highlight = MakeCentredAnimation(mSmall ? L"smallplot_highlight" : L"plot_highlight")) {
        mHighlight = highlight;
        // It removes itself when its script ends: watched, so the pointer never outlives it.
        Watch(highlight);
        mParent->AddWidget(highlight);
    }
    if (gToolbar) {
        gToolbar->RemoveObjects(true);
        gToolbar->SetVariableInt(L"object", mId);
        gToolbar->PlayByName(mToolbarScript);
        gToolbar->mShownItemId = mId;
        gToolbar->mRefreshAll = mRefreshToolbarAlways;
    }
}

void GridItem::ButtonMouseEnter(int id)
{
    if (id == mId && mSprite)
        mSprite->FadeTo(1.2f, 0.02f, false);
}

void GridItem::ButtonMouseLeave(int id)
{
    if (id == mId && mSprite)
        mSprite->FadeTo(1.0f, 0.02f, false);
}

void GridItem::WidgetRemoved(int id)
{
    if (mConstructionSite && mConstructionSite->mId == id)
        mConstructionSite = nullptr;
    if (mHighlight && mHighlight->mId == id)
        mHighlight = nullptr;
}

void GridItem::AddPerson(Person* person)
{
    // Duplicates are not filtered and RemovePerson takes out one entry, so adds and removes have
    // to be paired.
    mPersons.push_back(person);
}

void GridItem::RemovePerson(Person* person)
{
    auto it = std::find(mPersons.begin(), mPersons.end(), person);
    if (it != mPersons.end())
        mPersons.erase(it);
}

bool GridItem::HasPersonNamed(const std::wstring& name) const
{
    return std::any_of(mPersons.begin(), mPersons.end(), [&name](const Person* p) { return p->mName == name; });
}

int GridItem::CountActiveWorkers() const
{
    return int(std::count_if(mPersons.begin(), mPersons.end(), [](const Person* p) { return p->mName != L"customer"; }));
}

void GridItem::ReleasePersons()
{
    // Walks a copy, because a person may call RemovePerson while it is being released and that
    // would invalidate iterators into mPersons.
    const std::vector<Person*> persons = mPersons;
    for (Person* person : persons)
        person->OnItemRemoved(this);
}

void GridItem::ReleaseCustomers()
{
    const std::vector<Person*> persons = mPersons;
    for (Person* person : persons)
        if (person->mName == L"customer")
            person->OnItemRemoved(this);
}

void GridItem::SetDepth(int depth)
{
    mDepth = depth;
    if (!mParent)
        return;
    WidgetList& siblings = mParent->mWidgets;
    // Searches from the back of the list for the last sibling that is not deeper, so an item goes
    // in front of others of equal depth. Among depths 1, 3 and 5, a new 3 lands between 3 and 5.
    // The walk ends right after the move, since the list has changed.
    for (auto it = siblings.rbegin(); it != siblings.rend(); ++it) {
        if (*it != this && (*it)->mDepth <= depth) {
            mParent->PutInFront(this, *it);
            return;
        }
    }
    mParent->SendToBack(this);
}

void GridItem::ShowConstructionSite(const std::wstring& type)
{
    if (mConstructionSite)
        return;
    AnimationWidget* site = MakeCentredAnimation(mSmall ? L"smallplot_construction" : L"plot_construction");
    if (!site)
        return;
    site->SetVariable(L"item", mName);
    site->SetVariable(L"type", type);
    site->mDepth = GetDrawOrderKey();
    mConstructionSite = site;
    Watch(site);
    mParent->AddWidget(site);
}

void GridItem::EndConstructionSite()
{
    if (!mConstructionSite)
        return;
    // The pointer and the watch go first, then the script is told it may finish. The old site can
    // end in its own time while ShowConstructionSite is free to start another.
    AnimationWidget* site = mConstructionSite;
    mConstructionSite = nullptr;
    Unwatch(site);
    site->SetVariableInt(L"done", 1);
}

void GridItem::RemoveHighlight()
{
    if (!mHighlight)
        return;
    // Unwatched before it is removed, so this removal does not come back through WidgetRemoved.
    AnimationWidget* highlight = mHighlight;
    mHighlight = nullptr;
    Unwatch(highlight);
    highlight->RemoveSelf();
}
