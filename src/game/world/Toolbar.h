#pragma once
// The level's panels as the world reaches them: a scripted panel that shows one grid
// item (ToolbarInterface; the hover panels are such panels) and the level's toolbar
// (Toolbar, reached only through gToolbar). The world calls nothing else of them; the
// panel commands and the toolbar's action table belong to the level screen.

#include <string>

#include "animation/Animation.h"

class ToolbarInterface : public AnimationWidget {
public:
    explicit ToolbarInterface(const std::wstring& scriptName);

    // Restarts the panel when it shows that item or refreshes for every item.
    virtual void RefreshItem(int itemId);
    virtual void Reset();

    int mShownItemId = -1;  // widget id of the item the panel shows, -1 for none
    bool mRefreshAll = false;
};

class Toolbar : public ToolbarInterface {
public:
    Toolbar();
    ~Toolbar() override;

    // Replaces the shown hover panel (null removes it); the panel joins the grid.
    virtual void ShowHoverPanel(int itemId, ToolbarInterface* panel);
    // A hover panel that ended or left is forgotten.
    void AnimationComplete(int widgetId) override;

    int mHoverItemId = -1;
    ToolbarInterface* mHoverPanel = nullptr;
};

// The running level's toolbar; null outside a level, and every call is skipped then.
extern Toolbar* gToolbar;
