// Pack reader: any bytes as main.pak, then every entry opened and read through
// each stream operation. A malformed pack must be refused, never read out of bounds.
#include "resources/PakInterface.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/tolvane-fuzz-pak-" + std::to_string(::getpid()) + ".pak";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    PakInterface pak;
    if (pak.AddPakFile(path)) {
        for (const auto& [key, entry] : pak.GetEntries()) {
            // Only names that stay in the archive: another name would open whatever
            // disk file it happens to spell (a device, a pipe).
            std::string normalized;
            if (!NormalizeName(key, normalized) || normalized != key)
                continue;
            PakStream* s = pak.FOpen(key.c_str(), "rb");
            if (!s)
                continue;
            char buf[64];
            while (pak.FRead(buf, 3, 7, s) > 0) {
            }
            pak.FSeek(s, -1, SEEK_END);
            pak.UnGetC('x', s);
            pak.FGetC(s);
            pak.FSeek(s, 0, SEEK_SET);
            while (pak.FGetS(buf, sizeof buf, s)) {
            }
            pak.FSeek(s, static_cast<long>(entry.mSize / 2), SEEK_SET);
            while (pak.FGetC(s) >= 0) {
            }
            pak.FEof(s);
            pak.FClose(s);
        }
        PakFindData found;
        if (PakFindHandle* h = pak.FindFirstFile("*", &found)) {
            while (pak.FindNextFile(h, &found)) {
            }
            pak.FindClose(h);
        }
    }
    std::remove(path.c_str());
    return 0;
}
