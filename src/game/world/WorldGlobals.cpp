// The game world's data tables. Each is built on first use, so that start-up code may
// reach them before main, and is destroyed at exit in the reverse order of building.
// The loading thread fills them before any level starts; afterwards the main thread
// and the level loader thread only read them.

#include "game/world/GameData.h"
#include "game/world/GridDefinition.h"
#include "game/world/LevelDefinition.h"

GameData& gGameData()
{
    static GameData data;
    return data;
}

std::vector<GridDefinition>& gGridDefinitions()
{
    static std::vector<GridDefinition> grids;
    return grids;
}

std::vector<LevelDefinition>& gLevelDefinitions()
{
    static std::vector<LevelDefinition> levels;
    return levels;
}
