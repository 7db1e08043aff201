// POSIX sockets under the HTTP client.

#include "platform/net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace net {

SocketHandle OpenTcpSocket()
{
    // SOCK_CLOEXEC marks the descriptor in the same call, so a fork and exec on another thread
    // cannot inherit it in between.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return kNoSocket;
    // F_SETFL replaces the whole flag set, so the current flags are read first and O_NONBLOCK is
    // added to them.
    const int flags = ::fcntl(fd, F_GETFL, 0);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        ::close(fd);
        return kNoSocket;
    }
    return fd;
}

void CloseSocket(SocketHandle socket)
{
    if (socket != kNoSocket)
        ::close(socket);
}

bool ResolveIPv4(const std::string& host, uint32_t* address)
{
    in_addr numeric{};
    if (::inet_pton(AF_INET, host.c_str(), &numeric) == 1) {
        *address = numeric.s_addr;
        return numeric.s_addr != INADDR_NONE;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    // The hints admit only AF_INET, which makes this cast valid; the address is copied out before
    // the list is freed.
    const auto* first = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    *address = first->sin_addr.s_addr;
    ::freeaddrinfo(found);
    return *address != INADDR_NONE;
}

ConnectStart StartConnect(SocketHandle socket, uint32_t address, int port)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    // Only the port is swapped here; the address already comes in network byte order.
    target.sin_port = htons(static_cast<uint16_t>(port));
    target.sin_addr.s_addr = address;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
        return ConnectStart::Connected;
    // A connect interrupted by a signal carries on in the background just as with EINPROGRESS. In
    // both cases wait until the socket is writable, then ask ConnectSucceeded.
    return errno == EINPROGRESS || errno == EINTR ? ConnectStart::InProgress : ConnectStart::Failed;
}

bool ConnectSucceeded(SocketHandle socket)
{
    // A refused connection also makes the socket writable, so only SO_ERROR tells the outcome.
    // Reading it clears the pending error, so ask once per connect.
    int error = 0;
    socklen_t length = sizeof error;
    return ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

WaitResult WaitForSocket(SocketHandle socket, bool read, bool write, int timeoutMs)
{
    pollfd entry{};
    entry.fd = socket;
    entry.events = static_cast<short>((read ? POLLIN : 0) | (write ? POLLOUT : 0));
    const int ready = ::poll(&entry, 1, timeoutMs);
    // A signal ends the wait early and counts as TimedOut, even with time left.
    if (ready < 0)
        return errno == EINTR ? WaitResult::TimedOut : WaitResult::Failed;
    if (ready == 0)
        return WaitResult::TimedOut;
    // A peer that closed after sending still has its bytes to read: hang-up counts
    // as readable then, and only as failure when nothing else is signalled.
    if (entry.revents & (POLLIN | POLLOUT))
        return WaitResult::Ready;
    if (entry.revents & POLLHUP)
        return read ? WaitResult::Ready : WaitResult::Failed;
    return WaitResult::Failed;
}

long SendBytes(SocketHandle socket, const char* data, size_t length)
{
    // The count may be less than length; the caller sends the rest.
    const ssize_t sent = ::send(socket, data, length, MSG_NOSIGNAL);
    if (sent >= 0)
        return static_cast<long>(sent);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kWouldBlock : kError;
}

long ReceiveBytes(SocketHandle socket, char* data, size_t length)
{
    const ssize_t got = ::recv(socket, data, length, 0);
    if (got >= 0)
        return static_cast<long>(got);
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? kWouldBlock : kError;
}

}  // namespace net
