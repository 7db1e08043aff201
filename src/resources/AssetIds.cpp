/*
 * One table per kind, so a sound and a voice may share a name.
 */
#include "resources/AssetIds.h"

Registry<int> gSoundMap;
Registry<int> gVoiceMap;
Registry<int> gMusicMap;
