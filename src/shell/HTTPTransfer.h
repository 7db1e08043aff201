#pragma once
// One HTTP/1.x request sent over TCP and its reply read, on a worker thread of its
// own, while the caller polls the result code. The program's one instance is
// gHTTPTransfer(); the crash report upload is its user.
//
// Order of use: SendRequest, then GetResult polled until it is neither kIdle nor
// kPending; Abort at any time; Reset before a retry. Only one transfer runs at a
// time: preparing the next one first stops and waits for the running one.
// The target comes from gCrashUploadHost() ("[scheme//]host[:port][/...]").
//
// Threads: the worker does all network work and writes the result, the content and
// the busy flags; the caller reads the result and asks for an abort. The flags and
// the result are atomics; the content is read once the transfer is over.

#include <atomic>
#include <string>
#include <thread>

#include "platform/net/Socket.h"

class HTTPTransfer {
public:
    enum Result {
        kDone = 0,
        kIdle = 1,
        kPending = 2,
        kNotFound = 3,
        kBadStatus = 4,
        kAborted = 5,
        kSocketFailed = 6,
        kResolveFailed = 7,
        kConnectFailed = 8,
        kSendFailed = 9,
    };

    HTTPTransfer();
    virtual ~HTTPTransfer();
    HTTPTransfer(const HTTPTransfer&) = delete;
    HTTPTransfer& operator=(const HTTPTransfer&) = delete;

    // Prepares a transfer to the upload host and starts the worker with the request
    // (request line, headers, empty line, body).
    void SendRequest(const std::string& request);
    void PrepareTransfer();
    int GetResult() const { return mResult.load(); }
    // The worker ends with kAborted; an abort asked for before the next transfer is
    // prepared applies to that transfer.
    void Abort();
    // Stops a running worker and waits for it; back to kIdle.
    void Reset();
    void WaitUntilDone() const;

    // The decoded body of the reply (complete once the result is no longer kPending).
    const std::string& GetContent() const { return mContent; }
    const std::string& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }
    int GetTransferId() const { return mTransferId; }

private:
    void ResetTransfer();
    void Fail(int result);
    bool WaitForSocket(bool read, bool write);
    void Run();
    static void ThreadProc(HTTPTransfer* transfer);

    int mTransferId = 0;
    net::SocketHandle mSocket = net::kNoSocket;
    std::string mRequest;
    std::string mURL;
    std::string mHost;
    int mPort = 80;
    std::string mContent;
    std::atomic<bool> mTransferActive{false};
    std::atomic<bool> mThreadRunning{false};
    std::atomic<bool> mExit{false};
    std::atomic<bool> mAborted{false};
    std::atomic<bool> mAbortPending{false};
    std::atomic<int> mResult{kIdle};
    std::thread mThread;
};

// Characters that may not stand in a target (it goes into the Host header as it is).
bool IsValidHttpTarget(const std::string& target);
