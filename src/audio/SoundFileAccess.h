#pragma once
// The file calls through which the sound and music readers read their files. They
// take the pack file's stdio-like form so that the readers move onto the pack file
// (main.pak, then loose files) by changing only this file.

#include <cstddef>

struct SoundStream;

// "rb" only; null when the file cannot be opened.
SoundStream* SoundFOpen(const char* name, const char* mode = "rb");
int SoundFClose(SoundStream* stream);
int SoundFSeek(SoundStream* stream, long offset, int origin);
long SoundFTell(SoundStream* stream);
int SoundFRead(void* buffer, int elementSize, int count, SoundStream* stream);
int SoundFEof(SoundStream* stream);
// The size of an open file (seeks to the end and back); -1 when it cannot be told.
long SoundFSize(SoundStream* stream);
