#pragma once
// Screens that hold a level's goal definitions (the level intro, the level screen, the
// result menus) count themselves here while they are in the widget tree, so that
// reloading levels.xml can wait until none is open.

class LevelHolder {
public:
    static int OpenCount() { return sOpen; }
    // Each call pair marks one screen as open and closed again.
    static void Opened() { ++sOpen; }
    static void Closed()
    {
        if (sOpen > 0)
            --sOpen;
    }

private:
    static inline int sOpen = 0;
};
