// The crash report's map-file reader on arbitrary text, and the report scan that
// puts the map's symbols and lines in place of logical addresses. The report scanned
// is a fixed one with logical addresses, followed by the input's first 256 bytes.
#include "shell/CrashCatcher.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const CrashCatcher::MapFile map = CrashCatcher::ParseMapFile(text);
    std::string report = "Logical Address: 0001:00000010\r\n00401000  0012FF00  0002:00000400 tolvane\r\n" +
                         text.substr(0, 256);
    CrashCatcher::AddMapFileInfo(report, map);
    if (report.size() > 1024 * 1024)
        std::abort();  // replacing is bounded
    return 0;
}
