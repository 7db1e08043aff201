// The HTTP client's reply handling on arbitrary bytes in arbitrary pieces: each
// piece is a length byte followed by that many bytes; the reply ends with the close.
#include "shell/HttpReply.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HttpReplyReader reader;
    size_t at = 0;
    while (at < size && reader.State() == HttpReplyReader::Progress::NeedMore) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        reader.Feed(reinterpret_cast<const char*>(data + at + 1), length);
        at += 1 + length;
    }
    const HttpReplyReader::Progress end = reader.Close();
    if (end == HttpReplyReader::Progress::NeedMore || reader.Content().size() > HttpReplyReader::kMaxContent)
        std::abort();
    if (end == HttpReplyReader::Progress::Failed && reader.FailureCode() != 3 && reader.FailureCode() != 4)
        std::abort();
    return 0;
}
