/*
 * Logs the requested kind's number and returns false for every kind.
 */
#include "game/screens/PopupMenus.h"

#include "base/Log.h"

bool ShowPopupMenu(PopupKind kind, Menu* from)
{
    (void)from;
    Log(L"This dialog is not available yet: " + std::to_wstring(static_cast<int>(kind)));
    return false;
}
