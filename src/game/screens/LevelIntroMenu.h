#pragma once
// The level intro: the level's goals from its script while the loader thread builds
// the walk graph and, once the script asks, loads the level's assets. "play" starts
// the level; removal cancels the loading and waits for the thread.

#include <memory>
#include <string>

#include "animation/Menu.h"
#include "game/screens/LevelLoader.h"
#include "resources/AssetIds.h"

class LevelIntroMenu : public InterpreterMenu {
public:
    // steps: the loader's work; empty steps build the level's walk graph and load its
    // asset set.
    LevelIntroMenu(int level, bool restart, LevelLoader::Steps steps = {});
    ~LevelIntroMenu() override;

    void OnUpdate() override;
    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    int RunCustomCommand(const ScriptCommand& command) override;
    void HandleAction(const std::wstring& action, const std::wstring& parameter, int object) override;

    bool IsLoadDone() const { return mLoader && mLoader->IsDone(); }

    int mLevel;
    bool mResumePending = true;
    // "play" lets a started walk graph finish; every other removal cancels it too.
    bool mKeepWalkGraph = false;
    std::wstring mAssetFilter;
    LevelAssetSet mAssets;
    std::unique_ptr<LevelLoader> mLoader;
};
