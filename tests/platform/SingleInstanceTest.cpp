/*
 * Tests a guard that lets one copy of a program run per name and folder, and that carries a number
 * from a later copy to the first over a Unix socket. Acquire settles which role an object has;
 * after that the first copy must keep calling PollRequests, and a later one calls NotifyFirst.
 * Some tests play both copies in one thread, while others use a child process or a second thread.
 * Raw client sockets stand in for peers that send garbage, stall or fill the queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance/SingleInstance.h"
#include "support/TempFolder.h"

namespace {

// A client socket connecting to the first copy's socket without waiting; -1 or the fd.
int ConnectWithoutWaiting(const SingleInstance& first, bool* connected)
{
    // Non-blocking, because connecting to a Unix socket whose queue is full would otherwise wait
    // until the first copy accepts.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // snprintf cuts a path that is too long for sun_path and always ends it with a zero byte.
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", first.SocketPath().c_str());
    *connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // The descriptor comes back even when the connect failed, so the caller has to close it in
    // both cases.
    return fd;
}

std::vector<int> Poll(SingleInstance& instance)
{
    std::vector<int> arguments;
    // The lambda fills a local by reference, which works because the requests are handed over
    // during the call.
    instance.PollRequests([&](int argument) { arguments.push_back(argument); });
    return arguments;
}

}  // namespace

TEST(SingleInstance, ASecondCopyFindsTheFirstAndAsksItToComeForward)
{
    TempFolder folder;
    SingleInstance first("Tolvane", folder.Path());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    EXPECT_TRUE(Poll(first).empty());
    // Named by the product, as the mutex and the message they stand for.
    EXPECT_TRUE(std::ifstream(folder.File("TolvaneMutex")).good());
    EXPECT_EQ(first.SocketPath(), folder.File("TolvaneNotify"));

    SingleInstance second("Tolvane", folder.Path());
    // Both objects live in one process and must still exclude each other, which a lock owned by
    // the process, such as a POSIX fcntl record lock, would not achieve.
    ASSERT_EQ(second.Acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.HoldsLock());
    // Succeeds although the first copy hasn't polled yet: the request waits in the socket until it
    // does.
    ASSERT_TRUE(second.NotifyFirst(0));
    ASSERT_TRUE(second.NotifyFirst(5));
    // One poll delivers both waiting requests in the order they were sent, and the next finds
    // nothing, so none is delivered twice.
    EXPECT_EQ(Poll(first), (std::vector<int>{0, 5}));
    EXPECT_TRUE(Poll(first).empty());
}

TEST(SingleInstance, ASecondProcessHandsOverAndEndsWithCodeZero)
{
    TempFolder folder;
    SingleInstance first("Tolvane", folder.Path());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit. Returning from the test would run the destructors of its
    // inherited copies of first and folder, which refer to things the parent still uses, and then
    // carry on with the remaining tests.
    if (child == 0) {
        SingleInstance second("Tolvane", folder.Path());
        const bool handedOver =
            second.Acquire() == SingleInstance::Result::AlreadyRunning && second.NotifyFirst(0);
        ::_exit(handedOver ? 0 : 3);
    }
    int status = 0;
    // The child is gone before the parent polls, so the request has to outlive its sender.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit status below means something only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Poll(first), (std::vector<int>{0}));
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheFirstCopyEnds)
{
    TempFolder folder;
    {
        // The inner scope ends the first copy, and its destructor has to give the lock back.
        SingleInstance first("Tolvane", folder.Path());
        ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    }
    SingleInstance next("Tolvane", folder.Path());
    EXPECT_EQ(next.Acquire(), SingleInstance::Result::First);
    // Other products do not meet.
    SingleInstance other("Other", folder.Path());
    // next still holds its lock in the same folder, so the name alone keeps the two apart.
    EXPECT_EQ(other.Acquire(), SingleInstance::Result::First);
}

TEST(SingleInstance, ASocketLeftByACrashedCopyIsReplaced)
{
    TempFolder folder;
    // A plain file now occupies the socket path. Binding to an existing path fails, so Acquire has
    // to clear it away first.
    std::ofstream(folder.File("TolvaneNotify")) << "stale";
    SingleInstance first("Tolvane", folder.Path());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    SingleInstance second("Tolvane", folder.Path());
    ASSERT_EQ(second.Acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_TRUE(second.NotifyFirst(0));
    EXPECT_EQ(Poll(first), (std::vector<int>{0}));
}

TEST(SingleInstance, GarbageOnTheSocketIsNoRequest)
{
    TempFolder folder;
    SingleInstance first("Tolvane", folder.Path());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    // An unknown word, a request whose argument is no number, and 200 bytes without a line end.
    for (const std::string& garbage : {std::string("HELLO\n"), std::string("NOTIFY x\n"), std::string(200, 'N')}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", first.SocketPath().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the
        // test program.
        ASSERT_EQ(::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL), static_cast<ssize_t>(garbage.size()));
        ::close(fd);
        EXPECT_TRUE(Poll(first).empty()) << garbage;
    }
}

TEST(SingleInstance, WithoutAUsableFolderTheProgramRunsUnguarded)
{
    TempFolder folder;
    // The parent folders don't exist, so neither the lock nor the socket can be created there.
    SingleInstance missing("Tolvane", folder.File("no/such/folder"));
    missing.SetDeadlines(std::chrono::milliseconds(30), std::chrono::milliseconds(50));
    EXPECT_EQ(missing.Acquire(), SingleInstance::Result::Unavailable);
    EXPECT_FALSE(missing.NotifyFirst(0));
    // A null callback is fine here, as there is no request to pass to it.
    EXPECT_EQ(missing.PollRequests(nullptr), 0);
}

TEST(SingleInstance, IdleClientsNeverHoldMoreThanAFewDescriptorsNorKeepASecondCopyOut)
{
    TempFolder folder;
    SingleInstance first("Tolvane", folder.Path());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    first.SetDeadlines(std::chrono::milliseconds(30), std::chrono::milliseconds(1000));

    // Many clients that connect, write half a request and then say nothing more.
    std::vector<int> idle;
    for (int i = 0; i < 64; ++i) {
        bool connected = false;
        const int fd = ConnectWithoutWaiting(first, &connected);
        // A failed connect has nothing to send, but its descriptor is kept for closing all the
        // same.
        if (connected)
            ::send(fd, "NOTI", 4, MSG_NOSIGNAL);
        idle.push_back(fd);
        // Polling on each round lets the first copy take in new clients, so the limit is checked
        // while they pile up.
        Poll(first);
        EXPECT_LE(first.PendingConnections(), SingleInstance::kMaxPending);
    }

    // A second copy still gets through: the idle ones are closed at their deadline.
    std::atomic<bool> delivered{false};
    std::atomic<bool> done{false};
    // Runs in its own thread because the second copy may have to wait for room while this thread
    // keeps polling.
    std::thread second([&] {
        SingleInstance copy("Tolvane", folder.Path());
        copy.SetDeadlines(std::chrono::milliseconds(30), std::chrono::milliseconds(20000));
        // delivered is set before done, so whoever sees done as true also sees the final result.
        delivered = copy.Acquire() == SingleInstance::Result::AlreadyRunning && copy.NotifyFirst(0);
        done = true;
    });
    std::vector<int> handled;
    // done alone isn't enough to stop: NotifyFirst can return before its request has been polled,
    // so the loop goes on until one has been handled.
    while (!done || handled.empty()) {
        for (int argument : Poll(first))
            handled.push_back(argument);
        EXPECT_LE(first.PendingConnections(), SingleInstance::kMaxPending);
        // The second copy has given up and nothing will arrive, so waiting on would never end.
        if (done && handled.empty() && !delivered)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    second.join();
    EXPECT_TRUE(delivered);
    // Exactly one request, so none of the half-written ones was taken for a real one.
    EXPECT_EQ(handled, std::vector<int>{0});
    for (int fd : idle)
        ::close(fd);
}

TEST(SingleInstance, ASecondCopyGivesUpOnAFirstThatNeverAnswers)
{
    TempFolder folder;
    SingleInstance first("Tolvane", folder.Path());
    ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    // The first copy never polls: its queue fills, and a later copy stops trying.
    std::vector<int> fillers;
    for (int i = 0; i < 64; ++i) {
        bool connected = false;
        // The connected flag is ignored: once the queue is full, further connects are expected to
        // fail at once.
        fillers.push_back(ConnectWithoutWaiting(first, &connected));
    }
    SingleInstance second("Tolvane", folder.Path());
    second.SetDeadlines(std::chrono::milliseconds(30), std::chrono::milliseconds(100));
    // The role still comes out right with a full queue; only the handover below fails, after the
    // short deadline.
    ASSERT_EQ(second.Acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.NotifyFirst(0));
    for (int fd : fillers)
        ::close(fd);
}
