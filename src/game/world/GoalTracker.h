#pragma once
// What the grid, its items and the actions tell the level's goal engine: goal events,
// cash, the level clock's start and named sounds; and what it asks back (is the level
// over, which goods the open goals want). The HUD implements it.

#include <set>
#include <string>

class Graphics;

class GoalTracker {
public:
    virtual ~GoalTracker() = default;

    virtual void ReportGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                                 int count)
    {
        (void)type, (void)item, (void)kind, (void)count;
    }
    virtual void AddCash(int delta) { (void)delta; }
    virtual bool IsLevelOver() { return false; }
    virtual void DrawGoals(Graphics* g, const std::wstring& font, const std::wstring& highlightFont, bool celebrate,
                           int x, int y, int dx, int dy, int rows)
    {
        (void)g, (void)font, (void)highlightFont, (void)celebrate, (void)x, (void)y, (void)dx, (void)dy, (void)rows;
    }
    virtual void StartTimer() {}
    virtual void PlaySound(const std::wstring& name) { (void)name; }
    virtual std::set<std::wstring> GetWantedCommodities() = 0;
};
