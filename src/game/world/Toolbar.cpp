#include "game/world/Toolbar.h"

#include "game/world/Grid.h"

Toolbar* gToolbar = nullptr;

ToolbarInterface::ToolbarInterface(const std::wstring& scriptName) : AnimationWidget(scriptName, 0, 0, true) {}

void ToolbarInterface::RefreshItem(int itemId)
{
    if (mShownItemId == itemId || mRefreshAll)
        Restart();
}

void ToolbarInterface::Reset() {}

Toolbar::Toolbar() : ToolbarInterface(std::wstring())
{
    gToolbar = this;
    mDepth = 1;
}

Toolbar::~Toolbar()
{
    if (gToolbar == this)
        gToolbar = nullptr;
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
