// The HTTP client's worker: connect, send, and read the reply through HttpReplyReader.

#include "shell/HTTPTransfer.h"

#include <chrono>

#include "shell/CrashCatcher.h"
#include "shell/HttpReply.h"

namespace {

// Atomic, so that transfers created on different threads still draw different numbers.
std::atomic<int> gNextTransferId{1};

int TakeTransferId() { return gNextTransferId.fetch_add(1); }

// Waits are cut into slices of this length so that a set mExit is noticed between them.
constexpr int kWaitStepMs = 100;

}  // namespace

bool IsValidHttpTarget(const std::string& target)
{
    for (const char c : target) {
        // Bytes from 0x80 up would be negative in a signed char and wrongly fall under the 0x20
        // bound.
        const auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return false;
    }
    return !target.empty();
}

HTTPTransfer::HTTPTransfer() : mTransferId(TakeTransferId()) {}

HTTPTransfer::~HTTPTransfer()
{
    // The worker uses this object's members, and destroying a joinable std::thread terminates the
    // program, so it is stopped and joined.
    Abort();
    if (mThread.joinable())
        mThread.join();
}

void HTTPTransfer::Abort()
{
    // mAbortPending outlives ResetTransfer and so reaches a transfer prepared later. mAborted is
    // set before mExit, so a worker that sees the exit also finds its reason.
    mAbortPending = true;
    mAborted = true;
    mExit = true;
}

void HTTPTransfer::ResetTransfer()
{
    if (mThread.joinable()) {
        mExit = true;
        // Joined before the strings are cleared, since the worker reads them. A worker that
        // already ended needs the join too, or SendRequest could not assign a new thread.
        mThread.join();
    }
    mTransferId = TakeTransferId();
    mResult = kIdle;
    mExit = false;
    mAborted = false;
    mContent.clear();
    mURL.clear();
    mRequest.clear();
}

void HTTPTransfer::Reset()
{
    ResetTransfer();
    // Only here is a waiting abort dropped; PrepareTransfer keeps it and applies it.
    mAbortPending = false;
}

void HTTPTransfer::PrepareTransfer()
{
    ResetTransfer();
    mTransferId = TakeTransferId();
    mResult = kPending;
    mContent.clear();
    mPort = 80;
    mURL = gCrashUploadHost();
    mHost.clear();

    // "//host:8080/up" gives start 2, then "host:8080" up to the slash, and finally host "host"
    // with port 8080. Without "//" the host begins at 0.
    size_t start = mURL.find("//");
    start = start == std::string::npos ? 0 : start + 2;
    const size_t slash = mURL.find('/', start);
    mHost = mURL.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const size_t colon = mHost.find(':');
    if (colon != std::string::npos) {
        int port = 0;
        size_t i = colon + 1;
        // Stops once the value exceeds 65535, so a long digit string cannot overflow the int; Run
        // refuses such a port, and also the 0 left by an empty one.
        for (; i < mHost.size() && mHost[i] >= '0' && mHost[i] <= '9' && port <= 65535; ++i)
            port = port * 10 + (mHost[i] - '0');
        mPort = port;
        mHost.resize(colon);
    }
    if (mAbortPending) {
        mAborted = true;
        mExit = true;
    }
}

void HTTPTransfer::SendRequest(const std::string& request)
{
    PrepareTransfer();
    mRequest = request;
    // Set before the thread starts: WaitUntilDone then works right after this call, and the
    // worker's final clearing cannot be overwritten.
    mTransferActive = true;
    mThreadRunning = true;
    mThread = std::thread(&HTTPTransfer::ThreadProc, this);
}

void HTTPTransfer::WaitUntilDone() const
{
    // Waits for the busy flag, not the result, because a failure sets the result before Run has
    // stored the content and closed the socket.
    while (mTransferActive)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void HTTPTransfer::Fail(int result)
{
    mResult = result;
    mExit = true;
}

// True means ready or asked to exit, so callers check mExit afterwards; false means that Fail was
// already called.
bool HTTPTransfer::WaitForSocket(bool read, bool write)
{
    if (mExit)
        return true;
    for (;;) {
        switch (net::WaitForSocket(mSocket, read, write, kWaitStepMs)) {
        case net::WaitResult::Failed:
            Fail(kSocketFailed);
            return false;
        case net::WaitResult::Ready:
            return true;
        case net::WaitResult::TimedOut:
            if (mExit)
                return true;
            break;
        }
    }
}

void HTTPTransfer::ThreadProc(HTTPTransfer* transfer)
{
    CrashThreadStack stack;
    transfer->Run();
}

// Each stage runs only while mExit is unset, so a failure or abort skips the rest and still
// reaches the cleanup at the end.
void HTTPTransfer::Run()
{
    mSocket = net::OpenTcpSocket();
    if (mSocket == net::kNoSocket)
        Fail(kSocketFailed);

    uint32_t address = 0;
    if (!mExit) {
        // The host goes into the request's Host header as it is: a target with
        // spaces or control characters is refused before anything is sent.
        if (!IsValidHttpTarget(mURL) || mHost.empty() || !net::ResolveIPv4(mHost, &address))
            Fail(kResolveFailed);
    }

    if (!mExit) {
        if (mPort <= 0 || mPort > 65535) {
            Fail(kConnectFailed);
        } else {
            const net::ConnectStart start = net::StartConnect(mSocket, address, mPort);
            if (start == net::ConnectStart::Failed)
                Fail(kConnectFailed);
            else if (start == net::ConnectStart::InProgress) {
                // Writable only means that the attempt has ended; ConnectSucceeded tells how. The
                // mExit test keeps an abort from being reported as a failed connection.
                if (!WaitForSocket(false, true) || (!mExit && !net::ConnectSucceeded(mSocket)))
                    Fail(kConnectFailed);
            }
        }
    }

    while (!mRequest.empty() && !mExit) {
        if (!WaitForSocket(false, true) || mExit)
            break;
        const long sent = net::SendBytes(mSocket, mRequest.data(), mRequest.size());
        if (sent == net::kWouldBlock)
            continue;
        if (sent <= 0) {
            Fail(kSendFailed);
            break;
        }
        // A send may take only part: of 10 bytes with 4 sent, 6 remain for the next round.
        mRequest.erase(0, static_cast<size_t>(sent));
    }

    HttpReplyReader reply;
    char buffer[256];
    while (!mExit) {
        if (!WaitForSocket(true, false) || mExit)
            break;
        const long got = net::ReceiveBytes(mSocket, buffer, sizeof buffer);
        if (got == net::kWouldBlock)
            continue;
        // Zero bytes mean that the peer closed the connection; whether the reply is complete then
        // depends on how its body is delimited.
        const HttpReplyReader::Progress progress =
            got == 0 ? reply.Close() : got < 0 ? HttpReplyReader::Progress::Failed : reply.Feed(buffer, static_cast<size_t>(got));
        if (got < 0) {
            Fail(kSocketFailed);
        } else if (progress == HttpReplyReader::Progress::Failed) {
            Fail(reply.FailureCode());
        } else if (progress == HttpReplyReader::Progress::Done) {
            break;
        }
    }
    mContent = reply.Content();

    net::CloseSocket(mSocket);
    mSocket = net::kNoSocket;
    if (mAborted) {
        mResult = kAborted;
        mAbortPending = false;
    } else {
        int pending = kPending;
        // Succeeds only if the result is still kPending, so a code set by Fail survives. An abort,
        // above, replaces any code.
        mResult.compare_exchange_strong(pending, kDone);
    }
    mTransferActive = false;
    mThreadRunning = false;
}
