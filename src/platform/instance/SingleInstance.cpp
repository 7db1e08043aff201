/*
 * Keeps one running copy per name and folder, and lets later copies send it an integer. A file
 * lock decides who is first; a Unix socket beside it carries the request as a line of text.
 * Acquire comes first: the winner holds the lock until destruction, listens, and has to call
 * PollRequests regularly. A copy told AlreadyRunning can call NotifyFirst, which retries until its
 * deadline. Half-read requests stay in mConnections between polls.
 */
#include "platform/instance/SingleInstance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace {

constexpr const char* kRequestWord = "NOTIFY ";
// Ample: the longest number, -2147483648, makes a request of 7 + 11 characters and a newline, 19
// in all.
constexpr std::size_t kMaxRequestLength = 64;
// Between connect attempts (the first copy may be between its lock and its socket, or
// its queue of connections full).
constexpr auto kConnectRetry = std::chrono::milliseconds(20);

bool FillAddress(const std::string& path, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // The path has to fit with its terminator, which the copy below includes, so a path exactly as
    // long as sun_path is refused rather than cut.
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool ParseRequest(const std::string& line, int& argument)
{
    const std::size_t word = std::strlen(kRequestWord);
    if (line.compare(0, word, kRequestWord) != 0 || line.size() == word)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(line.c_str() + word, &end, 10);
    // *end must be the terminator, so "NOTIFY 5x" is refused. The range is checked apart from
    // errno because a 64-bit long holds 2147483648 without an error, and the cast to int would
    // then change it.
    if (errno != 0 || *end != '\0' || value < -2147483647L - 1 || value > 2147483647L)
        return false;
    argument = static_cast<int>(value);
    return true;
}

}  // namespace

SingleInstance::SingleInstance(std::string name, std::string folder)
{
    if (folder.empty())
        folder = GetRuntimeFolder();
    // The paths stay empty, which Acquire reports as Unavailable and FillAddress refuses for
    // NotifyFirst.
    if (folder.empty() || name.empty())
        return;
    // Named as the mutex and the registered message they stand for.
    mLockPath = folder + "/" + name + "Mutex";
    mSocketPath = folder + "/" + name + "Notify";
}

SingleInstance::~SingleInstance()
{
    for (Connection& connection : mConnections)
        ::close(connection.fd);
    // The socket file goes while the lock is still held. The other way round, a new copy could
    // take the lock and bind its own socket, and this unlink would remove it. The lock file itself
    // stays, since deleting it could let two copies lock different files under one name.
    if (mListenFd >= 0) {
        ::close(mListenFd);
        ::unlink(mSocketPath.c_str());
    }
    if (mLockFd >= 0)
        ::close(mLockFd);
}

SingleInstance::Result SingleInstance::Acquire()
{
    // A second open and flock would run into this object's own lock and report AlreadyRunning, so
    // a repeated call ends here.
    if (mLockFd >= 0)
        return Result::First;
    if (mLockPath.empty())
        return Result::Unavailable;
    // O_CLOEXEC keeps the descriptor out of programs started from here, which would otherwise hold
    // the lock after this copy ends.
    const int fd = ::open(mLockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        std::fprintf(stderr, "SingleInstance: cannot open %s: %s\n", mLockPath.c_str(), std::strerror(errno));
        return Result::Unavailable;
    }
    // The kernel drops the lock when its last descriptor closes, even after a crash, so a leftover
    // lock file does not block the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::AlreadyRunning;
        std::fprintf(stderr, "SingleInstance: cannot lock %s: %s\n", mLockPath.c_str(), std::strerror(error));
        return Result::Unavailable;
    }
    mLockFd = fd;
    // Without the socket this copy is still the only one; it just cannot be called forward.
    if (!Listen())
        std::fprintf(stderr, "SingleInstance: no request socket at %s\n", mSocketPath.c_str());
    return Result::First;
}

bool SingleInstance::Listen()
{
    sockaddr_un address;
    if (!FillAddress(mSocketPath, address))
        return false;
    // Holding the lock, any socket file left here is a crashed copy's.
    ::unlink(mSocketPath.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(fd, static_cast<int>(kMaxPending)) != 0) {
        ::close(fd);
        return false;
    }
    ::chmod(mSocketPath.c_str(), 0600);
    // Set only once the socket listens, so the destructor unlinks nothing but a socket made here,
    // and PollRequests returns 0 after a failure.
    mListenFd = fd;
    return true;
}

// True means the whole request was handed to the kernel, not that the first copy has read or acted
// on it.
bool SingleInstance::NotifyFirst(int argument)
{
    sockaddr_un address;
    if (!FillAddress(mSocketPath, address))
        return false;
    const std::string request = kRequestWord + std::to_string(argument) + "\n";
    // One deadline covers both the connect attempts and the waits for room to send.
    const auto deadline = std::chrono::steady_clock::now() + mNotifyDeadline;
    for (;;) {
        // Non-blocking: a full queue on the other side answers at once instead of waiting.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            std::size_t sent = 0;
            while (sent < request.size()) {
                // May take only part of the request, hence the loop. MSG_NOSIGNAL turns a peer
                // that has closed into an error instead of a SIGPIPE, which would end the process.
                const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                    continue;
                }
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || left.count() <= 0)
                    break;
                // The result of the wait is not needed: the next send shows whether there is room,
                // and the time left is worked out again.
                pollfd writable{fd, POLLOUT, 0};
                ::poll(&writable, 1, static_cast<int>(left.count()));
            }
            ::close(fd);
            return sent == request.size();
        }
        const int error = errno;
        ::close(fd);
        // These may pass: no socket file yet, a file nobody listens on, a full queue, or an
        // interrupted call. Any other error ends the attempt.
        if (error != ENOENT && error != ECONNREFUSED && error != EAGAIN && error != EINTR)
            return false;
        // Gives up early if the pause would overrun: with 15 ms left, a 20 ms retry is not begun.
        if (std::chrono::steady_clock::now() + kConnectRetry > deadline)
            return false;
        std::this_thread::sleep_for(kConnectRetry);
    }
}

// Does not wait for peers: the poll has no timeout and the sockets do not block. The handler runs
// inside the loop over mConnections, so it must not call PollRequests again, which could move or
// erase the entry in use.
int SingleInstance::PollRequests(const std::function<void(int argument)>& handler)
{
    if (mListenFd < 0)
        return 0;
    // Asked every pass of the loop: an accept with nothing waiting still makes and
    // frees a socket in the kernel, so look first.
    const auto now = std::chrono::steady_clock::now();
    pollfd listening{mListenFd, POLLIN, 0};
    const bool waiting = ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN);
    // A few at a time: the rest wait in the kernel's queue, which is as short.
    while (waiting && mConnections.size() < kMaxPending) {
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            break;
        mConnections.push_back({fd, {}, now});
    }
    int handled = 0;
    for (std::size_t i = 0; i < mConnections.size();) {
        Connection& connection = mConnections[i];
        bool finished = false;
        char buffer[kMaxRequestLength];
        for (;;) {
            const ssize_t count = ::recv(connection.fd, buffer, sizeof(buffer), 0);
            if (count > 0) {
                connection.received.append(buffer, static_cast<std::size_t>(count));
                if (connection.received.size() > kMaxRequestLength)
                    finished = true;  // not a request of ours
                // Stops at the first newline; anything after it is dropped when the connection
                // closes.
                if (connection.received.find('\n') != std::string::npos || finished)
                    break;
                continue;
            }
            // Zero means the peer has closed. With EAGAIN or EINTR the connection stays, and what
            // it has sent so far waits for the next call.
            if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                finished = true;
            break;
        }
        const std::size_t end = connection.received.find('\n');
        if (end != std::string::npos) {
            int argument = 0;
            if (ParseRequest(connection.received.substr(0, end), argument)) {
                // Counts each well-formed request, even with no handler set.
                ++handled;
                if (handler)
                    handler(argument);
            }
            finished = true;
        }
        // A peer that connects and says nothing does not keep its place.
        if (now - connection.accepted >= mReadDeadline)
            finished = true;
        if (finished) {
            ::close(connection.fd);
            // Erasing moves the next connection into slot i, so i must not advance here or that
            // one would be skipped.
            mConnections.erase(mConnections.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    return handled;
}
