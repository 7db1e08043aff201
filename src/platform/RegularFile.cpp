/*
 * Opens a path in a fixed order: open without blocking, check the kind on the descriptor, return
 * it to blocking mode, and only then empty it or wrap it in a stream. Both public openers go
 * through the same checked open and differ in the flags they pass. On failure no descriptor stays
 * open, and the reason is filled in if the caller asked for one.
 */
#include "platform/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void SetReason(FileOpenError* error, const std::string& text, bool wrongKind = false)
{
    if (error) {
        error->reason = text;
        error->wrongKind = wrongKind;
    }
}

// Opens without blocking, then checks the kind on the descriptor itself (no race with a
// swap of the name between a stat and the open).
int OpenChecked(const std::string& path, int flags, FileOpenError* reason)
{
    // The mode 0644 matters only when the flags hold O_CREAT, and the umask still applies to it.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0) {
        SetReason(reason, std::strerror(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The reason is taken before close, which may change errno.
        SetReason(reason, std::strerror(errno));
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        SetReason(reason, std::string("is ") + DescribeFileKind(info.st_mode) + ", not a file", true);
        ::close(fd);
        return -1;
    }
    // Non-blocking mode was wanted for the open alone; callers get ordinary blocking reads and
    // writes.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0)
        ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    return fd;
}

}  // namespace

const char* DescribeFileKind(unsigned mode)
{
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISREG(mode))
        return "a file";
    return "not a plain file";
}

int OpenRegularFileForReading(const std::string& path, FileOpenError* reason)
{
    return OpenChecked(path, O_RDONLY, reason);
}

FILE* OpenRegularFileStream(const std::string& path, const std::string& mode, FileOpenError* reason)
{
    if (mode.empty()) {
        SetReason(reason, "no open mode");
        return nullptr;
    }
    const bool update = mode.find('+') != std::string::npos;
    int flags = 0;
    bool truncate = false;
    switch (mode[0]) {
    case 'r':
        flags = update ? O_RDWR : O_RDONLY;
        break;
    case 'w':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT;
        // O_TRUNC is not among the flags, because it would act during the open, before the kind is
        // known; ftruncate does the work afterwards.
        truncate = true;
        break;
    case 'a':
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        break;
    default:
        SetReason(reason, "unknown open mode " + mode);
        errno = EINVAL;
        return nullptr;
    }
    if (mode.find('x') != std::string::npos)
        flags |= O_EXCL;
    const int fd = OpenChecked(path, flags, reason);
    if (fd < 0)
        return nullptr;
    if (truncate && ::ftruncate(fd, 0) != 0) {
        SetReason(reason, std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    // fdopen takes the same mode letters, less the ones that only shaped the open.
    std::string streamMode;
    // For example "w+xe" opens with O_RDWR, O_CREAT and O_EXCL and reaches fdopen as "w+";
    // close-on-exec is already set on the descriptor.
    for (char c : mode)
        if (c != 'x' && c != 'e')
            streamMode += c;
    FILE* stream = ::fdopen(fd, streamMode.c_str());
    // A failed fdopen leaves the descriptor with us to close; after success it belongs to the
    // stream, and fclose closes it.
    if (!stream) {
        SetReason(reason, std::strerror(errno));
        ::close(fd);
    }
    return stream;
}
