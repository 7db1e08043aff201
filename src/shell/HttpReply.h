#pragma once
// The reply side of the HTTP client as a state machine over the received bytes:
// the status line, the headers that decide how the body ends (chunked coding or a
// byte count), and the body. Fed in pieces of any size; needs no socket, so the
// reply handling is tested and fuzzed on its own.
//
// Header names are compared exactly, case included. Every line that begins with
// "HTTP/1." is a status line. The body keeps at most kMaxContent bytes; the rest is
// read and dropped.

#include <cstddef>
#include <cstdint>
#include <string>

class HttpReplyReader {
public:
    static constexpr size_t kMaxContent = 1 << 20;

    // Where the reply stands after the bytes seen so far.
    enum class Progress { NeedMore, Done, Failed };

    // Adds received bytes and handles all of them that can be handled.
    Progress Feed(const char* data, size_t length);
    // The server closed the connection: Done only when the body runs to the close.
    Progress Close();

    Progress State() const { return mProgress; }
    // The transfer's result code for a failed reply (3 for status 404, else 4).
    int FailureCode() const { return mFailureCode; }
    const std::string& Content() const { return mContent; }

private:
    enum class Phase { Headers, ChunkSize, ChunkData, ChunkEnd, Counted, ToClose };

    void Handle();
    // The next line up to "\r\n", without it; false when none is complete yet.
    bool TakeLine(std::string* line);
    void HeaderLine(const std::string& line);
    void ChunkSizeLine(const std::string& line);
    void AppendContent(size_t count);
    // Takes up to *left of the available bytes into the content; true when none are left.
    bool TakeCounted(int64_t* left, size_t available);
    void Fail(int code);

    std::string mReceived;
    size_t mPosition = 0;  // never past mReceived.size()
    Progress mProgress = Progress::NeedMore;
    Phase mPhase = Phase::Headers;
    bool mChunked = false;
    int64_t mCount = 0;     // body bytes still counted (0: no count)
    int64_t mChunkLeft = 0;
    int mFailureCode = 0;
    std::string mContent;
};
