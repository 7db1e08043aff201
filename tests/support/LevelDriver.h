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

#include "game/world/GoalTracker.h"
#include "game/world/InteractiveMenu.h"

class Grid;
class Image;
class WidgetManager;

class LevelDriver {
public:
    class Tracker : public GoalTracker {
    public:
        void ReportGoalEvent(const std::wstring& type, const std::wstring& item, const std::wstring& kind,
                             int count) override;
        void AddCash(int delta) override { mCash += delta; }
        void PlaySound(const std::wstring& name) override { mSounds.push_back(name); }
        std::set<std::wstring> GetWantedCommodities() override { return mWanted; }

        std::vector<std::wstring> mEvents;
        std::vector<std::wstring> mSounds;
        std::set<std::wstring> mWanted;
        int mCash = 0;
    };

    class Menu : public InteractiveMenu {
    public:
        GoalTracker* GetGoalTracker() override { return &mTracker; }
        Tracker mTracker;
    };

    // Reads the data set of folder (its properties/ and images.txt).
    explicit LevelDriver(const std::string& folder);
    ~LevelDriver();
    LevelDriver(const LevelDriver&) = delete;
    LevelDriver& operator=(const LevelDriver&) = delete;

    // Seeds the generator, builds the level's walk graph on a thread, makes the level
    // screen and its grid. A level started before is ended first.
    void Start(int level, uint32_t seed);
    void Step(int updates = 1);
    void End();
    uint64_t Hash() const;
    // The hashes after every `every` updates of `updates`, as hexadecimal texts.
    std::vector<std::string> Run(int level, uint32_t seed, int updates, int every);

    Grid* GetGrid() const { return mGrid; }
    Menu* GetMenu() const { return mMenu; }

private:
    std::unique_ptr<WidgetManager> mManager;
    std::vector<Image*> mImages;
    Menu* mMenu = nullptr;
    Grid* mGrid = nullptr;
};
