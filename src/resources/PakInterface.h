#pragma once
// The read-only virtual file system under every data file: a name is looked up
// among the entries of the added pack files first, else the loose file is read.
// Callers use a PakStream and the stdio-like forwarding functions at the end.
//
// Contents: PakInterfaceBase / PakInterface (archives, entry table, stream
// operations, search), NormalizeName, GetPakInterface and the Pak* forwarders.

#include "platform/LooseFile.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MappedFile;

struct PakArchive {
    std::unique_ptr<MappedFile> mMap;  // read-only view of the whole file
};

struct PakEntry {
    PakArchive* mArchive = nullptr;
    std::string mName;        // as stored in the directory, case kept
    uint64_t mFileTime = 0;   // Windows FILETIME
    uint64_t mStart = 0;      // first data byte, from the start of the archive file
    uint64_t mSize = 0;
};

struct PakStream {
    PakEntry* mEntry = nullptr;  // set for an archive entry
    int64_t mPos = 0;
    FILE* mFile = nullptr;       // set for a loose file
    bool mTextMode = false;      // loose file opened without 'b': CR LF reads as LF
};

using PakFindData = FileFindData;
struct PakFindHandle;

// Why an archive was not added.
struct PakAddError {
    bool missing = false;  // there is no file of that name
    std::string reason;    // "not a pack file (wrong magic)", "is a named pipe, not a file", ...
};

class PakInterfaceBase {
public:
    virtual ~PakInterfaceBase() = default;
    virtual PakStream* FOpenWide(const wchar_t* name, const wchar_t* mode) = 0;
    virtual PakStream* FOpen(const char* name, const char* mode) = 0;
    virtual int FClose(PakStream* stream) = 0;
    virtual int FSeek(PakStream* stream, long offset, int origin) = 0;
    virtual long FTell(PakStream* stream) = 0;
    virtual int FRead(void* buffer, int elementSize, int count, PakStream* stream) = 0;
    virtual int FGetC(PakStream* stream) = 0;
    virtual int UnGetC(int character, PakStream* stream) = 0;
    virtual wchar_t* FGetSWide(wchar_t* buffer, int count, PakStream* stream) = 0;
    virtual char* FGetS(char* buffer, int count, PakStream* stream) = 0;
    virtual int FEof(PakStream* stream) = 0;
    // Null stands for INVALID_HANDLE_VALUE.
    virtual PakFindHandle* FindFirstFile(const char* pattern, PakFindData* result) = 0;
    virtual bool FindNextFile(PakFindHandle* handle, PakFindData* result) = 0;
    virtual bool FindClose(PakFindHandle* handle) = 0;
};

class PakInterface : public PakInterfaceBase {
public:
    // Registers itself process-wide unless another interface is registered.
    PakInterface();
    ~PakInterface() override;
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Maps the archive and adds its entries; a later entry replaces an earlier one
    // of the same key. A malformed archive is refused whole (false, nothing added),
    // and `error`, when given, says why.
    bool AddPakFile(const std::string& fileName, PakAddError* error = nullptr);

    PakStream* FOpenWide(const wchar_t* name, const wchar_t* mode) override;
    PakStream* FOpen(const char* name, const char* mode) override;
    int FClose(PakStream* stream) override;
    int FSeek(PakStream* stream, long offset, int origin) override;
    long FTell(PakStream* stream) override;
    int FRead(void* buffer, int elementSize, int count, PakStream* stream) override;
    int FGetC(PakStream* stream) override;
    int UnGetC(int character, PakStream* stream) override;
    wchar_t* FGetSWide(wchar_t* buffer, int count, PakStream* stream) override;
    char* FGetS(char* buffer, int count, PakStream* stream) override;
    int FEof(PakStream* stream) override;
    PakFindHandle* FindFirstFile(const char* pattern, PakFindData* result) override;
    bool FindNextFile(PakFindHandle* handle, PakFindData* result) override;
    bool FindClose(PakFindHandle* handle) override;

    // The entry of a normalised key, or null.
    const PakEntry* FindEntry(const std::string& key) const;
    const std::map<std::string, PakEntry>& GetEntries() const { return mEntries; }

private:
    bool MatchArchive(PakFindHandle* handle, PakFindData* result);

    std::vector<std::unique_ptr<PakArchive>> mArchives;
    std::map<std::string, PakEntry> mEntries;  // key: normalised (upper-case, '\') name
};

// Builds the lookup key of a name: both separators become one '\', ".." removes
// the part before it, a-z are upper-cased, and a leading current directory is
// dropped from an absolute name. False when the result would exceed 255 bytes:
// such a name is never in an archive.
bool NormalizeName(std::string_view name, std::string& out);

// The registered interface, or null (the forwarders then use stdio on disk files).
PakInterface* GetPakInterface();

// Loose-file stdio behind the forwarders: separators and case as LooseFile.h says,
// text mode ("r", "rt") drops the CR of CR LF as the program's original platform did.
PakStream* LooseFOpen(const char* name, const char* mode);

PakStream* PakFOpen(const char* name, const char* mode = "rb");
int PakFClose(PakStream* stream);
int PakFSeek(PakStream* stream, long offset, int origin);
long PakFTell(PakStream* stream);
int PakFRead(void* buffer, int elementSize, int count, PakStream* stream);
int PakFGetC(PakStream* stream);
int PakUnGetC(int character, PakStream* stream);
char* PakFGetS(char* buffer, int count, PakStream* stream);
int PakFEof(PakStream* stream);
PakFindHandle* PakFindFirstFile(const char* pattern, PakFindData* result);
bool PakFindNextFile(PakFindHandle* handle, PakFindData* result);
bool PakFindClose(PakFindHandle* handle);
