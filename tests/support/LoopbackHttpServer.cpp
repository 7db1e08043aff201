/*
 * Serves scripted replies to one client at a time from a background thread. The constructor binds
 * the listener before it starts that thread, which runs accept, Answer and close in turn until
 * mStop is set. The owner's calls and the thread share the request list under mLock, while the
 * stop flag and the connection count are atomic. Waits for incoming data go through WaitReadable,
 * so a silent client cannot keep the destructor waiting.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace {

int Listen(int* port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the kernel picks a free one; getsockname then reads
    // back which it was.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Waits for the fd to be readable, 50 ms at a time, while the server runs.
bool WaitReadable(int fd, const std::atomic<bool>& stop)
{
    while (!stop) {
        pollfd entry{fd, POLLIN, 0};
        // The 50 ms limit bounds how long a change of the stop flag can go unseen.
        const int ready = ::poll(&entry, 1, 50);
        if (ready > 0)
            return true;
        if (ready < 0)
            return false;
    }
    return false;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::vector<std::string> reply, AfterReply after)
    : mReply(std::move(reply)), mAfter(after)
{
    mListener = Listen(&mPort);
    mThread = std::thread([this] { Serve(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    // The flag must be set before the join, or Serve would never leave its loop. The listener is
    // closed last because the thread still polls it until then.
    mStop = true;
    mThread.join();
    ::close(mListener);
}

std::string LoopbackHttpServer::Target() const { return "127.0.0.1:" + std::to_string(mPort); }

std::vector<std::string> LoopbackHttpServer::Requests()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mRequests;
}

int LoopbackHttpServer::UnusedPort()
{
    int port = 0;
    ::close(Listen(&port));
    return port;
}

void LoopbackHttpServer::Serve()
{
    while (WaitReadable(mListener, mStop)) {
        const int connection = ::accept4(mListener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            continue;
        ++mConnections;
        Answer(connection);
        ::close(connection);
    }
}

void LoopbackHttpServer::Answer(int connection)
{
    std::string request;
    // npos stands for a length not known yet, so reading goes on until the blank line after the
    // headers has arrived.
    size_t wanted = std::string::npos;
    char buffer[4096];
    while (request.size() < wanted && WaitReadable(connection, mStop)) {
        const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<size_t>(got));
        const size_t end = request.find("\r\n\r\n");
        if (end != std::string::npos && wanted == std::string::npos) {
            const size_t field = request.find("Content-Length: ");
            // 16 is the length of "Content-Length: ", matched with exactly this spelling and only
            // inside the headers; without it the body counts as 0 bytes. With the blank line at
            // offset 60 and a length of 5, wanted becomes 60 + 4 + 5 = 69.
            const size_t body = field != std::string::npos && field < end ? std::strtoul(request.c_str() + field + 16, nullptr, 10) : 0;
            wanted = end + 4 + body;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mLock);
        mRequests.push_back(request);
    }
    for (const std::string& piece : mReply) {
        // MSG_NOSIGNAL turns a send to a client that has gone into an error return instead of a
        // SIGPIPE that would end the test process.
        if (::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (mAfter == AfterReply::Reset) {
        // Lingering for zero seconds makes the close in Serve send a reset instead of an orderly
        // end.
        const linger abort{1, 0};
        ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        return;
    }
    if (mAfter == AfterReply::KeepOpen) {
        // Until the client closes its side or the server stops.
        while (WaitReadable(connection, mStop)) {
            if (::recv(connection, buffer, sizeof buffer, 0) <= 0)
                return;
        }
    }
}
