/*
 * Replaces a file by filling a temporary one beside it and renaming that over the target. The
 * steps are chained through ok: the first failure skips the later steps, is the one reported, and
 * leads to the removal of the temporary file.
 */
#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool Fail(std::string* error, const std::string& step)
{
    if (error)
        *error = step + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool WriteAllBytes(int fd, const std::string& bytes)
{
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure, since retrying it could loop forever. Empty
        // input succeeds without any write.
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error)
{
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return Fail(error, "cannot create " + temp);
    // mkstemp creates the file with mode 0600, which the rename would carry over to the target.
    bool ok = ::fchmod(fd, 0644) == 0;
    if (!ok)
        Fail(error, "cannot set the mode of " + temp);
    if (ok && !(ok = WriteAllBytes(fd, bytes)))
        Fail(error, "cannot write " + temp);
    // Flushed before the rename, or a crash could leave the final name on incomplete data.
    if (ok && !(ok = ::fsync(fd) == 0))
        Fail(error, "cannot flush " + temp);
    // The descriptor is closed even after a failure, but an earlier error is not overwritten.
    if (::close(fd) != 0 && ok)
        ok = Fail(error, "cannot close " + temp);
    if (ok && !(ok = ::rename(temp.c_str(), path.c_str()) == 0))
        Fail(error, "cannot rename " + temp + " to " + path);
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename itself is durable only once the folder's entry is on disk.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return Fail(error, "cannot open the folder " + folder);
    const bool synced = ::fsync(dir) == 0;
    if (!synced)
        Fail(error, "cannot flush the folder " + folder);
    ::close(dir);
    return synced;
}
