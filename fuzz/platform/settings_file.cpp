// A settings key file of arbitrary bytes: reads never crash, and a write over it
// always leaves a file that reads back what was written (one that did not parse is
// moved aside first).
#include "platform/SettingsStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A private folder for the run, removed at exit.
struct FuzzRoot {
    FuzzRoot()
    {
        char pattern[] = "/tmp/tolvane-fuzz-settings-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (!made)
            std::abort();
        mPath = made;
        ::mkdir((mPath + "/Morvik").c_str(), 0755);
        ::mkdir((mPath + "/Morvik/Tolvane").c_str(), 0755);
    }
    ~FuzzRoot()
    {
        ::unlink((mPath + "/Morvik/Tolvane/settings.reg").c_str());
        ::rmdir((mPath + "/Morvik/Tolvane").c_str());
        ::rmdir((mPath + "/Morvik").c_str());
        ::rmdir(mPath.c_str());
    }
    std::string mPath;
};

const std::string& Root()
{
    static const FuzzRoot root;
    return root.mPath;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = Root() + "/Morvik/Tolvane/settings.reg";
    if (FILE* out = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    SettingsStore store(Root());
    const std::string key = "SOFTWARE\\Morvik\\Tolvane";
    uint32_t number = 0;
    std::string text;
    for (const char* name : {"DataVersion", "Name", "", "Blob"}) {
        store.ReadDword(key, name, &number);
        store.ReadString(key, name, &text);
        uint8_t buffer[64];
        uint32_t type = 0;
        uint32_t length = sizeof buffer;
        store.ReadValue(key, name, &type, buffer, &length);
    }
    if (!store.WriteDword(key, "Fuzzed", 0xC0FFEE) || !store.ReadDword(key, "Fuzzed", &number) || number != 0xC0FFEE)
        std::abort();
    ::unlink(file.c_str());
    // A write over a file that did not parse moved it aside first.
    if (DIR* dir = ::opendir((Root() + "/Morvik/Tolvane").c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name).rfind("settings.reg.", 0) == 0)
                ::unlink((Root() + "/Morvik/Tolvane/" + entry->d_name).c_str());
        ::closedir(dir);
    }
    return 0;
}
