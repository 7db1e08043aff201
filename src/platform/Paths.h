#pragma once
// The per-user folders of the XDG base-directory rules, in place of the Windows shell
// folders: settings (config home), user data (data home, the "common application data"
// of the game), runtime files, and the desktop (where the log goes).
//
// Honours: XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_RUNTIME_DIR and XDG_DESKTOP_DIR of
// user-dirs.dirs; an unset, empty or relative value means the default. Leaves out:
// XDG_*_DIRS search lists, localized folder names. The environment is read on every
// call, so a test may point it elsewhere. Paths carry no trailing '/'.

#include <string>

// $HOME, else the home folder of the user's account; empty when neither is known.
std::string GetHomeFolder();
// $XDG_CONFIG_HOME, else ~/.config.
std::string GetConfigHome();
// $XDG_DATA_HOME, else ~/.local/share.
std::string GetDataHome();
// $XDG_RUNTIME_DIR, else a private folder /tmp/tolvane-<uid> (made with mode 0700 and
// refused when it is not ours); empty when no such folder can be had.
std::string GetRuntimeFolder();
// XDG_DESKTOP_DIR of $XDG_CONFIG_HOME/user-dirs.dirs when that folder exists, else
// ~/Desktop when it exists; empty when neither exists.
std::string GetDesktopFolder();
