/*
 * Maps a whole file into memory for reading and owns the view until Close, the next Open or
 * destruction. A failed Open leaves the object closed, with the reason in mError.
 */
#include "platform/MappedFile.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::~MappedFile()
{
    Close();
}

bool MappedFile::Open(const std::string& path)
{
    // Releases an earlier view first, since its address and size are about to be replaced.
    Close();
    mError.clear();
    FileOpenError error;
    int fd = OpenRegularFileForReading(path, &error);
    if (fd < 0) {
        mError = error.reason;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 0) {
        mError = std::strerror(errno);
        ::close(fd);
        return false;
    }
    mSize = static_cast<uint64_t>(st.st_size);
    // mmap refuses a length of 0, so an empty file counts as open with a null Data() and a Size()
    // of 0.
    if (mSize > 0) {
        void* view = ::mmap(nullptr, static_cast<size_t>(mSize), PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
            mError = std::string("cannot be mapped: ") + std::strerror(errno);
            ::close(fd);
            mSize = 0;
            return false;
        }
        mData = static_cast<const uint8_t*>(view);
    }
    // The view keeps the file alive; the descriptor is not needed any more.
    ::close(fd);
    mOpen = true;
    return true;
}

void MappedFile::Close()
{
    // munmap needs the size, so the view goes before the fields are reset. Null data makes a
    // repeated Close harmless.
    if (mData)
        ::munmap(const_cast<uint8_t*>(mData), static_cast<size_t>(mSize));
    mData = nullptr;
    mSize = 0;
    mOpen = false;
}
