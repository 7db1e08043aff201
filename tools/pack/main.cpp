// tolvane-pack OUTPUT.pak FOLDER   writes a pack of every file below FOLDER
// tolvane-pack --list FILE.pak     prints each stored name, size and time
#include "platform/LooseFile.h"
#include "platform/MappedFile.h"
#include "resources/PakFormat.h"
#include "resources/PakWriter.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns 2 for a wrong command line, which a script can tell from the 1 that List and Build
// return on failure.
int Usage()
{
    std::fprintf(stderr, "usage: tolvane-pack OUTPUT.pak FOLDER\n       tolvane-pack --list FILE.pak\n");
    return 2;
}

// Prints only after the whole directory has parsed, so a refused pack gives an error and no
// partial listing.
int List(const std::string& path)
{
    MappedFile map;
    if (!map.Open(path)) {
        std::fprintf(stderr, "tolvane-pack: cannot read %s\n", path.c_str());
        return 1;
    }
    std::vector<PakDirectoryRecord> records;
    uint64_t dataStart = 0;
    std::string error;
    if (!ParsePakDirectory(map.Data(), map.Size(), records, dataStart, &error)) {
        std::fprintf(stderr, "tolvane-pack: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    for (const PakDirectoryRecord& r : records) {
        std::time_t t = static_cast<std::time_t>(FileTimeToUnixSeconds(r.mFileTime));
        std::tm tm {};
        char when[32] = "?";
        // The time is printed in UTC, so a listing reads the same in every time zone. If gmtime_r
        // cannot convert the value it returns null and the "?" stays.
        if (gmtime_r(&t, &tm))
            std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
        std::printf("%s\t%u\t%s\n", r.mName.c_str(), r.mSize, when);
    }
    return 0;
}

bool ReadWhole(const fs::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // Stream buffer iterators copy bytes without skipping white space. An empty file gives an
    // empty vector and still counts as read.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Works in stages: walk the folder, derive the stored names, read each file into the writer, then
// replace the output. The whole pack is held in memory.
int Build(const std::string& output, const std::string& folder)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        std::fprintf(stderr, "tolvane-pack: no folder %s\n", folder.c_str());
        return 1;
    }
    std::vector<fs::path> files;
    // A failed step sets ec and ends the loop; the check after it then stops the run, so a partly
    // walked folder is not packed.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file(ec))
            files.push_back(it->path());
    }
    if (ec) {
        std::fprintf(stderr, "tolvane-pack: cannot walk %s: %s\n", folder.c_str(), ec.message().c_str());
        return 1;
    }
    std::vector<std::pair<std::string, fs::path>> named;
    for (const fs::path& p : files) {
        // equivalent compares the files themselves, not the spelling of their paths. exists runs
        // first because a first run has no output to compare with.
        if (fs::exists(output, ec) && fs::equivalent(p, output, ec))
            continue;  // a pack written into its own folder is not packed again
        std::string name;
        for (const fs::path& part : fs::relative(p, folder)) {
            // On this disk a backslash may stand inside a file name; in a pack it would split the name.
            if (part.string().find('\\') != std::string::npos) {
                std::fprintf(stderr, "tolvane-pack: cannot store %s: name holds '\\'\n", p.c_str());
                return 1;
            }
            // Parts are joined with a backslash: sounds/hit.wav below the folder is stored as
            // sounds\hit.wav.
            name += (name.empty() ? "" : "\\") + part.string();
        }
        named.emplace_back(name, p);
    }
    // Walk order depends on the file system; sorting by stored name hands equal trees to the
    // writer in the same order.
    std::sort(named.begin(), named.end());

    PakWriter writer;
    bool ok = true;
    for (const auto& [name, path] : named) {
        std::vector<uint8_t> bytes;
        uint64_t fileTime = 0;
        if (!ReadWhole(path, bytes) || !GetLooseFileTime(path.string(), fileTime)) {
            std::fprintf(stderr, "tolvane-pack: cannot read %s\n", path.c_str());
            // The loop goes on after a failure, so one run reports each bad file, but nothing is
            // written unless all were stored.
            ok = false;
            continue;
        }
        std::string error;
        if (!writer.AddFile(name, std::move(bytes), fileTime, &error)) {
            std::fprintf(stderr, "tolvane-pack: cannot store %s\n", error.c_str());
            ok = false;
        }
    }
    if (!ok)
        return 1;
    std::vector<uint8_t> pack = writer.Build();
    if (pack.empty()) {
        std::fprintf(stderr, "tolvane-pack: the files do not fit one pack (4 GiB)\n");
        return 1;
    }
    // Written beside the target and renamed over it, so a failed run leaves the old pack.
    std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(pack.data()), static_cast<std::streamsize>(pack.size()));
        // Closed before the test because buffered bytes may reach the disk only here, so a full
        // disk can first show at this point.
        out.close();
        if (!out) {
            std::fprintf(stderr, "tolvane-pack: cannot write %s\n", temp.c_str());
            fs::remove(temp, ec);
            return 1;
        }
    }
    fs::rename(temp, output, ec);
    if (ec) {
        std::fprintf(stderr, "tolvane-pack: cannot write %s: %s\n", output.c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return 1;
    }
    std::printf("%s: %zu files, %zu bytes\n", output.c_str(), writer.GetFileCount(), pack.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return Usage();
    std::string first = argv[1];
    if (first == "--list")
        return List(argv[2]);
    // Keeps a mistyped option from becoming the name of an output pack.
    if (!first.empty() && first[0] == '-')
        return Usage();
    return Build(first, argv[2]);
}
