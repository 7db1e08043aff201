/*
 * Feeds literal HTTP replies to the reader without a socket and checks the state, failure code and
 * content it ends with. The table rows pass through a helper that cuts the bytes into pieces and
 * then reports the close, if there is one. Repeating a row with several piece sizes shows that the
 * outcome does not depend on where the network splits the data. A separate test sends a body
 * longer than the reader keeps.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/HttpReply.h"

namespace {

using Progress = HttpReplyReader::Progress;

// The failure code is compared only in rows that expect Failed. The content is compared in failed
// rows too, where it holds the part of the body that arrived.
struct ReplyCase {
    const char* name;
    std::string bytes;
    bool closed;  // the server closes after the bytes
    Progress progress;
    int failure;  // when failed
    std::string content;
};

// Feeds the reply in pieces of `piece` bytes, then the close when there is one.
HttpReplyReader Read(const ReplyCase& c, size_t piece)
{
    HttpReplyReader reader;
    // Feeding stops once the reader has decided, so bytes after the end may never be offered. The
    // last piece is cut to what is left: 40 bytes in pieces of 7 end with one of 5.
    for (size_t at = 0; at < c.bytes.size() && reader.State() == Progress::NeedMore; at += piece)
        reader.Feed(c.bytes.data() + at, std::min(piece, c.bytes.size() - at));
    // The close completes a body that has no other end, but turns an unfinished header, count or
    // chunk into a failure, so it must follow the last byte.
    if (c.closed)
        reader.Close();
    return reader;
}

// 26 is 1a in hexadecimal, so the chunk that carries this string needs a size of two digits, one
// of them a letter.
const std::string k26(26, 'z');

TEST(HttpReply, EveryEndingInPiecesOfAnySize)
{
    // A count of 5 takes "hello" and leaves the rest of the bytes. A chunked body is done at the
    // zero size line itself, as the row without a final blank line shows. Leading zeros in a size
    // are accepted even at ten digits, while FFFFFFFF is refused, so the number of characters
    // alone does not decide. A 404 fails with 3 and the other failures with 4.
    const ReplyCase cases[] = {
        {"counted", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello and more", false, Progress::Done, 0, "hello"},
        {"chunked with extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1a;name=v\r\n" + k26 +
             "\r\n3\r\nabc\r\n0\r\n\r\n", false, Progress::Done, 0, k26 + "abc"},
        {"any other coding is chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n2\r\nab\r\n0\r\n", false,
         Progress::Done, 0, "ab"},
        {"identity is not", "HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n2\r\nab", true, Progress::Done, 0,
         "2\r\nab"},
        {"lower-case header not recognised", "HTTP/1.1 200 OK\r\ntransfer-encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n",
         true, Progress::Done, 0, "5\r\nhello\r\n0\r\n"},
        {"a count of 0 reads to the close", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nabc", true, Progress::Done, 0,
         "abc"},
        {"404", "HTTP/1.1 404 Not Found\r\n\r\n", false, Progress::Failed, 3, ""},
        {"500", "HTTP/1.0 500 Oops\r\n\r\n", false, Progress::Failed, 4, ""},
        {"interim 100", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\n\r\n", false, Progress::Failed, 4, ""},
        {"short status line", "HTTP/1.1 20\r\n\r\n", false, Progress::Failed, 4, ""},
        {"closed before the status", "", true, Progress::Failed, 4, ""},
        {"closed in the headers", "HTTP/1.1 200 OK\r\nContent-Len", true, Progress::Failed, 4, ""},
        {"closed in a counted body", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", true, Progress::Failed, 4, "abc"},
        {"closed in a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab", true, Progress::Failed,
         4, "ab"},
        {"closed before the last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n", true,
         Progress::Failed, 4, "ab"},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, Progress::Failed,
         4, ""},
        {"negative chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\nabcde\r\n0\r\n", false,
         Progress::Failed, 4, ""},
        {"chunk size of 8 digits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFF\r\n", false,
         Progress::Failed, 4, ""},
        {"zero-padded chunk sizes", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n00000005\r\nhello\r\n"
             "0000000000\r\n", false, Progress::Done, 0, "hello"},
        {"empty chunk size line", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", false,
         Progress::Failed, 4, ""},
        {"still waiting", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nabc", false, Progress::NeedMore, 0, "abc"},
    };
    for (const ReplyCase& c : cases) {
        // Pieces of one byte split each line ending and header name, while 65536 is longer than
        // any reply in the table and delivers it whole.
        for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, size_t{256}, size_t{1} << 16}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            const HttpReplyReader reader = Read(c, piece);
            EXPECT_EQ(reader.State(), c.progress);
            if (c.progress == Progress::Failed) {
                EXPECT_EQ(reader.FailureCode(), c.failure);
            }
            EXPECT_EQ(reader.Content(), c.content);
        }
    }
}

TEST(HttpReply, ContentKeepsOneMebibyteAndReadsTheRest)
{
    // The body runs 1000 bytes past the limit. Reaching Done shows that received bytes are counted
    // apart from stored ones: a count taken from the stored content would stop at the limit and
    // never reach the announced length.
    const size_t length = HttpReplyReader::kMaxContent + 1000;
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n" +
                              std::string(length, 'b');
    HttpReplyReader reader;
    for (size_t at = 0; at < reply.size(); at += 256)
        reader.Feed(reply.data() + at, std::min<size_t>(256, reply.size() - at));
    EXPECT_EQ(reader.State(), Progress::Done);
    EXPECT_EQ(reader.Content().size(), HttpReplyReader::kMaxContent);
}

}  // namespace
