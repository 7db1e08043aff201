#pragma once
// The level screen's notice interface, through which the grid, its items and the
// actions show short notices to the player; it also names the running level's grid.

#include <string>
#include <vector>

class Grid;

class GridManager {
public:
    virtual ~GridManager() = default;
    virtual void ShowNotices(const std::vector<std::wstring>& texts) { (void)texts; }

    Grid* mGrid = nullptr;  // null until the level screen stores its grid
};
