#pragma once
// The one root widget of the game screen, from the end of the title screen until the
// application ends: it starts the menus, counts the player's play time one
// centisecond per update and covers the screen with a veil while the application is
// paused. The game's board says which menus to show and whose time to count.

#include <string>

#include "widgets/Widget.h"

struct PlayTime;

class Board : public Widget {
public:
    Board();

    void OnUpdate() override;
    void Draw(Graphics* g) override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;

    virtual void ShowMainMenu() = 0;
    virtual void ShowLevelSelect() = 0;
    virtual void Start() { ShowMainMenu(); }
    // The record to count, or null for none.
    virtual PlayTime* GetPlayTime() { return nullptr; }

    // Paused: above everything, with the veil; unpaused: below every menu.
    void SetPaused(bool paused);

    // One centisecond more, carried into minutes and hours.
    static void AddCentisecond(PlayTime& time);
    // "Total play time: H:MM:SS"
    static std::wstring FormatPlayTimeLog(const PlayTime& time);

    bool mPaused = false;
};
