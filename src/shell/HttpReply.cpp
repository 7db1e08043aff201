// The reply state machine of the HTTP client.

#include "shell/HttpReply.h"

#include <algorithm>

#include "base/StringUtils.h"

namespace {

// Compares only the prefix's length; a text shorter than the prefix does not match.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// A chunk size is at most this many hexadecimal digits, so it stays positive.
constexpr size_t kMaxChunkDigits = 7;

}  // namespace

// Accepts the reply cut at any point: what cannot be handled yet stays in mReceived for the next
// call. Once done or failed, further data is ignored.
HttpReplyReader::Progress HttpReplyReader::Feed(const char* data, size_t length)
{
    if (mProgress != Progress::NeedMore)
        return mProgress;
    mReceived.append(data, length);
    Handle();
    // What is handled is not kept.
    if (mPosition > 4096 && mPosition * 2 > mReceived.size()) {
        // Moving the rest to the front only when over half is handled keeps the copying small: at
        // position 5000 of 8000 bytes, 3000 are moved.
        mReceived.erase(0, mPosition);
        mPosition = 0;
    }
    return mProgress;
}

HttpReplyReader::Progress HttpReplyReader::Close()
{
    if (mProgress != Progress::NeedMore)
        return mProgress;
    // Only a body that neither counts its bytes nor comes in chunks ends at the close;
    // anything else cut off is an incomplete reply.
    if (mPhase == Phase::ToClose)
        mProgress = Progress::Done;
    else
        Fail(4);
    return mProgress;
}

void HttpReplyReader::Fail(int code)
{
    // HTTPTransfer passes this code on as its result, so 3 and 4 have to match its kNotFound and
    // kBadStatus.
    mFailureCode = code;
    mProgress = Progress::Failed;
}

bool HttpReplyReader::TakeLine(std::string* line)
{
    const size_t end = mReceived.find("\r\n", mPosition);
    // The position stays put, so a line end split between two Feed calls is found once its second
    // half arrives.
    if (end == std::string::npos)
        return false;
    line->assign(mReceived, mPosition, end - mPosition);
    mPosition = end + 2;
    return true;
}

void HttpReplyReader::AppendContent(size_t count)
{
    // The inner minimum keeps the unsigned subtraction from wrapping.
    const size_t room = kMaxContent - std::min(kMaxContent, mContent.size());
    mContent.append(mReceived, mPosition, std::min(count, room));
    // Moves past all the bytes, including those that no longer fit: with room for 10 and a count
    // of 30, 10 are kept and 30 skipped, so the following chunk sizes are still found.
    mPosition += count;
}

bool HttpReplyReader::TakeCounted(int64_t* left, size_t available)
{
    // With 100 left and 60 available, 60 are taken and 40 remain. If 70 come next, 40 complete the
    // count and 30 stay unread.
    const size_t take = static_cast<size_t>(std::min<int64_t>(*left, static_cast<int64_t>(available)));
    AppendContent(take);
    *left -= static_cast<int64_t>(take);
    return *left == 0;
}

void HttpReplyReader::HeaderLine(const std::string& line)
{
    if (StartsWith(line, "HTTP/1.")) {
        if (line.size() < 12) {
            Fail(4);
            return;
        }
        // In "HTTP/1.1 200 OK" the status starts at index 9, hence the minimum length of 12
        // checked above.
        const std::string status = line.substr(9, 3);
        if (status == "404")
            Fail(3);
        else if (status != "200")
            Fail(4);
    } else if (StartsWith(line, "Transfer-Encoding: ")) {
        // Any value other than exactly "identity" is read as chunked.
        if (line.compare(19, std::string::npos, "identity") != 0)
            mChunked = true;
    } else if (StartsWith(line, "Content-Length: ")) {
        int count = 0;
        ParseNarrowInt(line.substr(16), &count);
        mCount = count;
    } else if (line.empty()) {
        // The empty line ends the headers. Chunked framing wins over a Content-Length sent with
        // it.
        if (mChunked)
            mPhase = Phase::ChunkSize;
        else if (mCount > 0)
            mPhase = Phase::Counted;
        else
            mPhase = Phase::ToClose;  // a count of 0 is no count
    }
}

void HttpReplyReader::ChunkSizeLine(const std::string& line)
{
    const std::string size = TrimWhitespace(line);
    size_t digits = 0;
    // Stops at the first other character, so an extension is ignored: "1A;x" gives two digits, a
    // chunk of 26 bytes.
    while (digits < size.size() && IsHexDigit(size[digits]))
        ++digits;
    // Leading zeros (sizes padded to a fixed width) do not count against the bound.
    size_t zeros = 0;
    // Leaves at least one digit, so "0000" becomes "0" and still ends the body. "0000001A" has 8
    // digits, 6 of them dropped.
    while (zeros + 1 < digits && size[zeros] == '0')
        ++zeros;
    if (digits == 0 || digits - zeros > kMaxChunkDigits) {
        Fail(4);
        return;
    }
    int value = 0;
    ParseNarrowInt("0x" + size.substr(zeros, digits - zeros), &value);
    if (value == 0) {
        // The reply is done at the zero chunk; lines after it are not read.
        mProgress = Progress::Done;
        return;
    }
    mChunkLeft = value;
    mPhase = Phase::ChunkData;
}

void HttpReplyReader::Handle()
{
    std::string line;
    // One Feed may carry several phases, so this goes on until the reply ends or the current phase
    // lacks bytes.
    while (mProgress == Progress::NeedMore) {
        const size_t available = mReceived.size() - mPosition;
        switch (mPhase) {
        case Phase::Headers:
            if (!TakeLine(&line))
                return;
            HeaderLine(line);
            break;
        case Phase::ChunkSize:
            if (!TakeLine(&line))
                return;
            ChunkSizeLine(line);
            break;
        case Phase::ChunkData:
            if (available == 0)
                return;
            if (TakeCounted(&mChunkLeft, available))
                mPhase = Phase::ChunkEnd;
            break;
        case Phase::ChunkEnd:
            // The line end after a chunk's data is skipped unread, once it is there.
            if (available < 2)
                return;
            // Skipping waits for both bytes, or the second would be read as part of the next size
            // line.
            mPosition += 2;
            mPhase = Phase::ChunkSize;
            break;
        case Phase::Counted:
            if (available == 0)
                return;
            if (TakeCounted(&mCount, available))
                mProgress = Progress::Done;
            break;
        case Phase::ToClose:
            if (available == 0)
                return;
            // Never sets Done here; only Close can tell that such a body is complete.
            AppendContent(available);
            break;
        }
    }
}
