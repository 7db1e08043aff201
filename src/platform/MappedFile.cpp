#include "platform/MappedFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

MappedFile::~MappedFile()
{
    Close();
}

bool MappedFile::Open(const std::string& path)
{
    Close();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return false;
    }
    mSize = static_cast<uint64_t>(st.st_size);
    if (mSize > 0) {
        void* view = ::mmap(nullptr, static_cast<size_t>(mSize), PROT_READ, MAP_PRIVATE, fd, 0);
        if (view == MAP_FAILED) {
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
    if (mData)
        ::munmap(const_cast<uint8_t*>(mData), static_cast<size_t>(mSize));
    mData = nullptr;
    mSize = 0;
    mOpen = false;
}
