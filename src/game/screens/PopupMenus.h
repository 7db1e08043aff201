#pragma once
// The game's dialogs over another menu (the timed or untimed choice, the options, the
// quit and delete confirmations) are built on the framework's popup menus; the menus
// that open them ask for them here.

class Menu;

enum class PopupKind { ChooseMode, MainMenuOptions, ConfirmQuit, ConfirmDelete };

// False when the dialog could not be shown (the caller then goes on without it).
bool ShowPopupMenu(PopupKind kind, Menu* from);
