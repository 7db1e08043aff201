#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/instance/SingleInstance.h"
#include "support/TempFolder.h"

namespace {

std::vector<int> Poll(SingleInstance& instance)
{
    std::vector<int> arguments;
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

    SingleInstance second("Tolvane", folder.Path());
    ASSERT_EQ(second.Acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.HoldsLock());
    ASSERT_TRUE(second.NotifyFirst(0));
    ASSERT_TRUE(second.NotifyFirst(5));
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
    if (child == 0) {
        SingleInstance second("Tolvane", folder.Path());
        const bool handedOver =
            second.Acquire() == SingleInstance::Result::AlreadyRunning && second.NotifyFirst(0);
        ::_exit(handedOver ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Poll(first), (std::vector<int>{0}));
}

TEST(SingleInstance, TheLockIsFreeAgainOnceTheFirstCopyEnds)
{
    TempFolder folder;
    {
        SingleInstance first("Tolvane", folder.Path());
        ASSERT_EQ(first.Acquire(), SingleInstance::Result::First);
    }
    SingleInstance next("Tolvane", folder.Path());
    EXPECT_EQ(next.Acquire(), SingleInstance::Result::First);
    // Other products do not meet.
    SingleInstance other("Other", folder.Path());
    EXPECT_EQ(other.Acquire(), SingleInstance::Result::First);
}

TEST(SingleInstance, ASocketLeftByACrashedCopyIsReplaced)
{
    TempFolder folder;
    std::ofstream(folder.File("Tolvane.sock")) << "stale";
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
    for (const std::string& garbage : {std::string("HELLO\n"), std::string("NOTIFY x\n"), std::string(200, 'N')}) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", first.SocketPath().c_str());
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ASSERT_EQ(::send(fd, garbage.data(), garbage.size(), MSG_NOSIGNAL), static_cast<ssize_t>(garbage.size()));
        ::close(fd);
        EXPECT_TRUE(Poll(first).empty()) << garbage;
    }
}

TEST(SingleInstance, WithoutAUsableFolderTheProgramRunsUnguarded)
{
    TempFolder folder;
    SingleInstance missing("Tolvane", folder.File("no/such/folder"));
    EXPECT_EQ(missing.Acquire(), SingleInstance::Result::Unavailable);
    EXPECT_FALSE(missing.NotifyFirst(0));
    EXPECT_EQ(missing.PollRequests(nullptr), 0);
}
