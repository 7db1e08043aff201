/*
 * Reads the /proc/self/exe link into a buffer that doubles from 256 bytes until the name fits with
 * room to spare, and otherwise returns argv0, or an empty string when that is null.
 */
#include "platform/instance/ProgramPath.h"

#include <vector>

#include <unistd.h>

std::string GetProgramPath(const char* argv0)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            break;
        // readlink writes no terminator, so the length must go with the bytes.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        if (buffer.size() >= 1 << 20)
            break;
        buffer.resize(buffer.size() * 2);  // the name may have been cut: read again with more room
    }
    return argv0 ? argv0 : "";
}
