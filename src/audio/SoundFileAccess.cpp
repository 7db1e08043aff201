/*
 * Thin layer over C stdio that gives the sound readers a stream handle of their own. SoundFOpen
 * allocates the handle around a FILE, the other calls forward to that FILE, and SoundFClose frees
 * both, so a handle must not be used after closing. A null handle yields a failure value, or end
 * of file, instead of a crash.
 */
#include "audio/SoundFileAccess.h"

#include <cstdio>
#include <string>

struct SoundStream {
    std::FILE* file;
};

SoundStream* SoundFOpen(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    std::string path(name);
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    std::FILE* file = std::fopen(path.c_str(), mode);
    return file ? new SoundStream{file} : nullptr;
}

int SoundFClose(SoundStream* stream)
{
    if (!stream)
        return EOF;
    const int result = std::fclose(stream->file);
    delete stream;
    return result;
}

int SoundFSeek(SoundStream* stream, long offset, int origin)
{
    return stream ? std::fseek(stream->file, offset, origin) : -1;
}

long SoundFTell(SoundStream* stream)
{
    return stream ? std::ftell(stream->file) : -1;
}

int SoundFRead(void* buffer, int elementSize, int count, SoundStream* stream)
{
    if (!stream || elementSize <= 0 || count <= 0)
        return 0;
    return static_cast<int>(std::fread(buffer, static_cast<size_t>(elementSize), static_cast<size_t>(count),
                                       stream->file));
}

int SoundFEof(SoundStream* stream)
{
    return stream ? std::feof(stream->file) : 1;
}

long SoundFSize(SoundStream* stream)
{
    // The caller's position is saved first and restored at the end, so asking for the size in
    // mid-read does not disturb the next read.
    const long here = SoundFTell(stream);
    if (here < 0 || SoundFSeek(stream, 0, SEEK_END) != 0)
        return -1;
    const long size = SoundFTell(stream);
    if (SoundFSeek(stream, here, SEEK_SET) != 0)
        return -1;
    return size;
}
