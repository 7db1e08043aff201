/*
 * Runs real transfers against a scripted server on the loopback interface and checks the result
 * code and content that different endings leave behind. The target is handed over through the
 * global gCrashUploadHost, which must be set before a request is sent or prepared. A helper sends
 * and then waits, so results are read only after the transfer has ended. One transfer object
 * serves several requests within a test, which also shows that it can be used again. Further tests
 * cover target parsing, aborting and the transfer ids.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/CrashCatcher.h"
#include "shell/HTTPTransfer.h"
#include "support/LoopbackHttpServer.h"

namespace {

class HTTPTransferTest : public ::testing::Test {
protected:
    // The target outlives the fixture, so it is cleared here to keep it from reaching the next
    // test.
    void TearDown() override { gCrashUploadHost().clear(); }

    // Blocks until the transfer is over. Without the wait, GetResult could still report a pending
    // transfer.
    int Send(const std::string& target, const std::string& request = "GET / HTTP/1.1\r\n\r\n")
    {
        gCrashUploadHost() = target;
        mTransfer.SendRequest(request);
        mTransfer.WaitUntilDone();
        return mTransfer.GetResult();
    }

    HTTPTransfer mTransfer;
};

TEST_F(HTTPTransferTest, RepliesEndWithTheirResults)
{
    using After = LoopbackHttpServer::AfterReply;
    struct Case {
        const char* name;
        // The reply is given in pieces so that a body may arrive split, as "hel" and then "lo".
        std::vector<std::string> reply;
        After after;
        int result;
        const char* content;  // null: whatever arrived before the end
    };
    // Where the server keeps the line open, the client must find the end from the length, the last
    // chunk or the status alone, because no close will come. The same 3 of 50 bytes give
    // kBadStatus after an orderly close but kSocketFailed after a reset. A reset may discard bytes
    // already received, so the content is not checked there.
    const Case cases[] = {
        {"counted, server keeps the line open", {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", "lo"},
         After::KeepOpen, HTTPTransfer::kDone, "hello"},
        {"chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x\r\nabc\r\n", "0\r\n\r\n"},
         After::KeepOpen, HTTPTransfer::kDone, "abc"},
        {"to the close", {"HTTP/1.1 200 OK\r\n\r\nall ", "of it"}, After::Close, HTTPTransfer::kDone, "all of it"},
        {"404", {"HTTP/1.1 404 Not Found\r\n\r\n"}, After::KeepOpen, HTTPTransfer::kNotFound, ""},
        {"500", {"HTTP/1.1 500 Error\r\n\r\n"}, After::KeepOpen, HTTPTransfer::kBadStatus, ""},
        {"cut off in the body", {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc"}, After::Close,
         HTTPTransfer::kBadStatus, "abc"},
        {"nothing at all", {}, After::Close, HTTPTransfer::kBadStatus, ""},
        {"connection reset", {"HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nabc"}, After::Reset,
         HTTPTransfer::kSocketFailed, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server per case means that its request list holds this case's request alone.
        LoopbackHttpServer server(c.reply, c.after);
        EXPECT_EQ(Send(server.Target(), "POST /x HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody"), c.result);
        if (c.content) {
            EXPECT_EQ(mTransfer.GetContent(), c.content);
        }
        ASSERT_EQ(server.Requests().size(), 1u);
        // The request arrives byte for byte as passed in; the transfer adds no headers.
        EXPECT_EQ(server.Requests()[0], "POST /x HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody");
    }
}

TEST_F(HTTPTransferTest, NoServer)
{
    // The .invalid top-level domain is reserved and never resolves, whereas the loopback address
    // below resolves and fails only at the connection.
    EXPECT_EQ(Send("no-such-host.invalid"), HTTPTransfer::kResolveFailed);
    EXPECT_EQ(Send("127.0.0.1:" + std::to_string(LoopbackHttpServer::UnusedPort())), HTTPTransfer::kConnectFailed);
    EXPECT_EQ(Send(""), HTTPTransfer::kResolveFailed);
}

TEST_F(HTTPTransferTest, TargetWithSpacesOrControlsIsRefusedUnsent)
{
    LoopbackHttpServer server({"HTTP/1.1 200 OK\r\n\r\n"});
    for (const std::string& bad : {server.Target() + " x", server.Target() + "\r\nX: y", "\t" + server.Target()}) {
        EXPECT_EQ(Send(bad), HTTPTransfer::kResolveFailed);
    }
    // The refusal comes before any connection is opened, although the server is listening.
    EXPECT_EQ(server.Connections(), 0);
}

TEST_F(HTTPTransferTest, TargetSplitsIntoHostAndPort)
{
    struct Case {
        const char* target;
        const char* host;
        int port;
    };
    // The scheme and path are dropped, and a colon after the path's slash is not taken for a port.
    // Port digits are read up to the first other character, so "81x" gives 81. No colon means 80,
    // while a colon without digits gives 0.
    const Case cases[] = {
        {"example.org", "example.org", 80},
        {"http://example.org:8080/path", "example.org", 8080},
        {"example.org:81x/a:9", "example.org", 81},
        {"//host/", "host", 80},
        {"host:", "host", 0},
    };
    for (const Case& c : cases) {
        gCrashUploadHost() = c.target;
        mTransfer.PrepareTransfer();
        EXPECT_EQ(mTransfer.GetHost(), c.host) << c.target;
        EXPECT_EQ(mTransfer.GetPort(), c.port) << c.target;
        EXPECT_EQ(mTransfer.GetResult(), HTTPTransfer::kPending);
        mTransfer.Reset();
        EXPECT_EQ(mTransfer.GetResult(), HTTPTransfer::kIdle);
    }
}

TEST_F(HTTPTransferTest, AbortEndsASlowReply)
{
    // Only 3 of the announced 100 bytes come and the line stays open, so this transfer cannot
    // finish by itself.
    LoopbackHttpServer server({"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc"}, LoopbackHttpServer::AfterReply::KeepOpen);
    gCrashUploadHost() = server.Target();
    mTransfer.SendRequest("GET / HTTP/1.1\r\n\r\n");
    // Waiting for the request to arrive makes the abort hit a running transfer and not one that
    // has yet to start.
    while (server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    mTransfer.Abort();
    mTransfer.WaitUntilDone();
    EXPECT_EQ(mTransfer.GetResult(), HTTPTransfer::kAborted);
}

TEST_F(HTTPTransferTest, AbortBeforeTheRequestIsNotLost)
{
    LoopbackHttpServer server({"HTTP/1.1 200 OK\r\n\r\n"});
    mTransfer.Abort();
    EXPECT_EQ(Send(server.Target()), HTTPTransfer::kAborted);
    // It applied once: a later transfer runs.
    EXPECT_EQ(Send(server.Target()), HTTPTransfer::kDone);
    // An explicit reset forgets it.
    mTransfer.Abort();
    mTransfer.Reset();
    EXPECT_EQ(Send(server.Target()), HTTPTransfer::kDone);
}

TEST_F(HTTPTransferTest, EachTransferTakesNewIds)
{
    const int first = mTransfer.GetTransferId();
    mTransfer.Reset();
    const int afterReset = mTransfer.GetTransferId();
    gCrashUploadHost() = "x";
    mTransfer.PrepareTransfer();
    EXPECT_GT(afterReset, first);
    // With afterReset at 5, for example, the reset inside PrepareTransfer takes an id too, so the
    // new one must be above 6.
    EXPECT_GT(mTransfer.GetTransferId(), afterReset + 1);  // its reset took one too
    mTransfer.Reset();
}

}  // namespace
