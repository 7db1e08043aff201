#pragma once
// Keeps one copy of the program running per user: the first copy holds a lock
// file in the user's runtime folder and listens on a local (unix) socket beside
// it; a later copy finds the lock taken, asks the first through the socket to
// come forward, and then ends.
//
// Honoured: the single-instance check and the "come forward" request with its
// one integer argument (0: restore and raise). Left out: instances of other
// users (each user has a runtime folder of their own).
// The lock file stays in place at exit: removing a lock another copy may be
// opening would let two copies in.
// Nothing on the socket can hold either side up: the first copy takes at most a few
// connections at a time and closes each that has not sent its request within a short
// deadline; a later copy gives up its connect and request after a deadline of its own.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class SingleInstance {
public:
    enum class Result {
        First,           // this copy holds the lock and takes requests
        AlreadyRunning,  // another copy holds it
        Unavailable,     // no runtime folder or no lock; the program runs unguarded
    };

    // name: the product name; folder: where the files go (the user's runtime folder by default).
    explicit SingleInstance(std::string name, std::string folder = {});
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Result Acquire();
    bool HoldsLock() const { return mLockFd >= 0; }

    // A later copy: sends the request to the first; true when it was delivered, false
    // when the first did not take it within the deadline.
    bool NotifyFirst(int argument = 0);

    // The first copy: hands each request that arrived to the handler, never waiting.
    // Returns how many were handled.
    int PollRequests(const std::function<void(int argument)>& handler);

    // Connections taken and not yet finished (never more than kMaxPending).
    std::size_t PendingConnections() const { return mConnections.size(); }
    static constexpr std::size_t kMaxPending = 8;
    // How long a connection may take to send its request, and how long a later copy
    // tries to hand its request over.
    void SetDeadlines(std::chrono::milliseconds read, std::chrono::milliseconds notify)
    {
        mReadDeadline = read;
        mNotifyDeadline = notify;
    }

    const std::string& LockPath() const { return mLockPath; }
    const std::string& SocketPath() const { return mSocketPath; }

private:
    bool Listen();

    std::string mLockPath;
    std::string mSocketPath;
    int mLockFd = -1;
    int mListenFd = -1;
    struct Connection {
        int fd;
        std::string received;
        std::chrono::steady_clock::time_point accepted;
    };
    std::chrono::milliseconds mReadDeadline{200};
    std::chrono::milliseconds mNotifyDeadline{1000};
    std::vector<Connection> mConnections;
};
