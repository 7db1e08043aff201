#pragma once
// The registries of sound, voice and music ids by asset name, filled from
// assets.xml; constants.xml turns names into ids through them. 0 is the default
// of a missing name, -1 marks an asset that failed to load.

#include "resources/Registry.h"

class Image;

// Defined with the other framework globals (shell/FrameworkGlobals.cpp).
// Images by name; a missing name reads as null.
Registry<Image*>& gImageMap();
Registry<int>& gSoundMap();
Registry<int>& gVoiceMap();
Registry<int>& gMusicMap();
