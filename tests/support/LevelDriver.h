#pragma once
// Runs one level of the world headless, update by update, on a small data set of its
// own (a fixture folder holding properties/ and images.txt): reads its constants,
// game, grids, levels, localization and scripts; registers its images (sizes only);
// seeds the generator; builds the walk graph on a thread as the level intro does; makes
// a level screen with a recording goal tracker and the grid; and steps it as the main
// loop does: one fixed update of the tree, then one frame of one update.
//
// Hash folds the state of the grid (counters, appeal, timers as float bits, items,
// people, the script's variables) and the generator's next outputs, in widget-id order
// but without the ids themselves, so that two runs compare equal wherever they run.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "RecordingGoalTracker.h"
#include "game/world/InteractiveMenu.h"

class Grid;
class Hud;
class Image;
class WidgetManager;

class LevelDriver {
public:
    using Tracker = RecordingGoalTracker;

    // The level screen; with a HUD (Start's withHud) the HUD is the goal tracker, and the
    // end screens asked for are recorded.
    class Menu : public InteractiveMenu {
    public:
        GoalTracker* GetGoalTracker() override;
        void ShowLevelComplete() override { mScreens.push_back(L"complete"); }
        void ShowLevelFailed() override { mScreens.push_back(L"failed"); }
        Tracker mTracker;
        Hud* mHud = nullptr;
        std::vector<std::wstring> mScreens;
    };

    // Reads the data set of folder (its properties/ and images.txt).
    explicit LevelDriver(const std::string& folder);
    ~LevelDriver();
    LevelDriver(const LevelDriver&) = delete;
    LevelDriver& operator=(const LevelDriver&) = delete;

    // Seeds the generator, builds the level's walk graph on a thread, makes the level
    // screen and its grid. A level started before is ended first.
    void Start(int level, uint32_t seed, bool withHud = false);
    void Step(int updates = 1);
    void End();
    uint64_t Hash() const;
    // The hashes after every `every` updates of `updates`, as hexadecimal texts.
    std::vector<std::string> Run(int level, uint32_t seed, int updates, int every);

    // The lines of a recorded hash list, without empty lines and '#' comments.
    static std::vector<std::string> ReadHashList(const std::string& path);

    Grid* GetGrid() const { return mGrid; }
    Menu* GetMenu() const { return mMenu; }

private:
    std::unique_ptr<WidgetManager> mManager;
    std::vector<Image*> mImages;
    Menu* mMenu = nullptr;
    Grid* mGrid = nullptr;
};
