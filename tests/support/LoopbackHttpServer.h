#pragma once
// A one-connection-at-a-time HTTP server on 127.0.0.1 for the client's tests: it
// reads each request (headers and a Content-Length body), keeps its bytes, and
// answers with scripted pieces; then it closes the connection or keeps it open
// until the client goes or the server stops.

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class LoopbackHttpServer {
public:
    enum class AfterReply { Close, KeepOpen, Reset };  // Reset: the connection is reset, not closed

    // The reply, sent in pieces (one send each) once the request is in.
    explicit LoopbackHttpServer(std::vector<std::string> reply, AfterReply after = AfterReply::Close);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return mPort; }
    // "127.0.0.1:<port>".
    std::string Target() const;
    // The requests received so far, whole.
    std::vector<std::string> Requests();
    int Connections() const { return mConnections.load(); }

    // A port on which nothing listens (bound and closed again).
    static int UnusedPort();

private:
    void Serve();
    void Answer(int connection);

    std::vector<std::string> mReply;
    AfterReply mAfter;
    int mListener = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::mutex mLock;
    std::vector<std::string> mRequests;
    std::thread mThread;
};
