/*
 * Runs the level's toolbar: it registers itself as gToolbar, plays the generic script, holds at
 * most one hover panel and turns button actions into Action objects. HandleAction looks up the
 * object id as the type an action needs and hands the result to LaunchAction. A shown hover panel
 * is the grid's child; the toolbar listens to it and drops its pointer when it ends.
 */
#include "game/world/Toolbar.h"

#include "base/Log.h"
#include "base/StringUtils.h"
#include "game/world/Action.h"
#include "game/world/FoodStall.h"
#include "game/world/ConstructionActions.h"
#include "game/world/Grid.h"
#include "game/world/GridItem.h"
#include "game/world/InteractiveMenu.h"
#include "game/world/QueueActions.h"
#include "game/world/SpecialStalls.h"
#include "game/world/Stall.h"
#include "game/world/TrashCan.h"

Toolbar* gToolbar = nullptr;
std::function<void(int level)> gShowGameOptions;

namespace {

template <typename T>
T* LiveAs(int id)
{
    // A dead id and a live widget of another type both give null, so one test covers both for the
    // caller.
    return dynamic_cast<T*>(FindLiveWidget(id));
}

}  // namespace

Toolbar::Toolbar(InteractiveMenu* owner, int level) : ToolbarInterface(std::wstring()), mOwner(owner), mLevel(level)
{
    gToolbar = this;
    mDepth = 1;
}

Toolbar::~Toolbar()
{
    // Another toolbar may have taken the slot since; it must not lose it when this one goes.
    if (gToolbar == this)
        gToolbar = nullptr;
}

void Toolbar::AddedToManager(WidgetManager* manager)
{
    ToolbarInterface::AddedToManager(manager);
    Reset();
}

void Toolbar::Reset()
{
    // Passing true also clears the shown item and the refresh-all flag, so a later RefreshItem for
    // the old item does not restart the generic script on its account.
    RemoveObjects(true);
    PlayByName(L"toolbar");
}

void Toolbar::Restart()
{
    ToolbarInterface::Restart();
    if (mHoverPanel)
        mHoverPanel->Restart();
}

void Toolbar::RefreshItem(int itemId)
{
    ToolbarInterface::RefreshItem(itemId);
    if (mHoverPanel && mHoverItemId == itemId)
        mHoverPanel->Restart();
}

void Toolbar::ShowHoverPanel(int itemId, ToolbarInterface* panel)
{
    if (mHoverPanel) {
        mHoverItemId = -1;
        mHoverPanel->RemoveSelf();
        mHoverPanel = nullptr;
    }
    if (!panel)
        return;
    if (!gGrid) {
        delete panel;  // nowhere to show it; it never joined a tree
        return;
    }
    mHoverItemId = itemId;
    // Listener and pointer are set before the panel joins the grid, so AnimationComplete can
    // recognise it from the moment it is there.
    Listen(panel);
    mHoverPanel = panel;
    gGrid->AddWidget(panel);
}

void Toolbar::AnimationComplete(int widgetId)
{
    ToolbarInterface::AnimationComplete(widgetId);
    if (mHoverPanel && mHoverPanel->mId == widgetId) {
        mHoverItemId = -1;
        mHoverPanel = nullptr;
    }
}

void Toolbar::HandleAction(const std::wstring& action, const std::wstring& parameter, int object)
{
    if (action == L"options") {
        if (gShowGameOptions)
            gShowGameOptions(mLevel);
        return;
    }
    if (action == L"cancel") {
        // Here the object number is the id of the running action itself, not of a grid item.
        if (auto* running = LiveAs<Action>(object))
            running->Cancel();
        else
            Log(FormatString(L"Toolbar cancel: no action %d", object));
        return;
    }
    Action* made = nullptr;
    // Tells apart the two ways made can stay null: a known action whose object does not fit is
    // logged, while an unknown action name is dropped silently.
    bool known = true;
    if (action == L"add-worker") {
        made = new AddWorker(mOwner);
    } else if (action == L"demolish") {
        if (auto* item = LiveAs<GridItem>(object))
            made = new Demolish(item, mOwner);
    } else if (action == L"build-stall") {
        if (auto* plot = LiveAs<GridItem>(object))
            made = new BuildStall(parameter, plot, mOwner);
    } else if (action == L"build-trashcan") {
        if (auto* plot = LiveAs<GridItem>(object))
            made = new BuildTrashCan(plot, mOwner);
    } else if (action == L"upgrade") {
        if (auto* stall = LiveAs<Stall>(object))
            made = new UpgradeStall(stall, ConvertToInt(parameter), mOwner);
    } else if (action == L"get-inputs") {
        if (auto* stall = LiveAs<FoodStall>(object))
            made = new GetInputs(stall, mOwner);
    } else if (action == L"clean-trash") {
        if (auto* can = LiveAs<TrashCan>(object))
            made = new CleanTrash(can, mOwner);
    } else if (action == L"deliver-drinks") {
        if (auto* stand = LiveAs<DrinkStand>(object))
            made = new DeliverDrinks(stand, mOwner);
    } else if (action == L"judge") {
        if (auto* booth = LiveAs<JudgingBooth>(object))
            made = new Judge(booth, mOwner);
    } else {
        known = false;
    }
    if (!made) {
        if (known)
            Log(FormatString(L"Toolbar %s: no fitting object %d", action.c_str(), object));
        return;
    }
    LaunchAction(made, action);
}
