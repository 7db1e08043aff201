#pragma once
// Stand-in for the system's play-a-sound-file call: plays a WAV file once, at once,
// without waiting and without repeating. A path that cannot be read or decoded plays
// nothing and logs one line to the debugger output. The output stays open from the
// first sound until the program ends. Leaves out: system sound aliases, looping,
// stopping a sound that plays.

#include <string>

// True when the sound started.
bool PlaySystemSoundFile(const std::string& path);
