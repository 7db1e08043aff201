#pragma once
// The per-user settings store that stands in for the registry's current-user hive:
// keys named by '\'-separated paths ("SOFTWARE\Morvik\Tolvane", subkeys such as
// "Test3D"), holding named, typed values.
//
// Honours: DWORD, string and binary values (any other type number is kept as bytes),
// creating a key with its parents on the first write, reads of absent values failing,
// writes that fail reporting false, a value name with '\' naming a value of a subkey.
// Leaves out: deleting keys or values, enumeration, security, volatile keys, other
// hives.
//
// Storage: one text file per key, "<root>/<key path>/settings.reg" (a leading
// "SOFTWARE" is dropped: the root, $XDG_CONFIG_HOME by default, is already the place
// of software settings), so the game's key is ~/.config/Morvik/Tolvane/settings.reg.
// Every write replaces the file atomically (temporary file, fsync, rename), so a kill
// leaves the old file or the new one, never a mix. A batch gathers many writes of one
// thread into one replacement per file.
//
// Nothing stored is lost to a file the store cannot take as a whole (unreadable, over
// the size limit, or not parsing line for line): it reads as holding no values, and a
// write first moves it aside to "settings.reg.bad-<UTC time>" (never over an older one).
// Only regular files are read; a pipe or a device in the file's place is refused
// without waiting on it. Operations are serialised within the process; key names are
// case-sensitive.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

enum class SettingsValueType : uint32_t {
    String = 1, // text, read back with a terminating NUL
    Binary = 3,
    Dword = 4,  // exactly four bytes, little-endian
};

// How a key's file was found.
enum class SettingsFileState {
    Absent,     // no file: a key never written
    Good,       // read whole
    Unreadable, // exists but cannot be opened or read (permissions, I/O error)
    NotAFile,   // a folder, pipe or device in its place
    TooLarge,   // over the size limit
    Malformed,  // not one of our files, or a line that does not parse
};

struct SettingsKeyStatus {
    SettingsFileState state = SettingsFileState::Absent;
    std::string file;   // the key's file; empty when the key path is not usable
    std::string reason; // why the file cannot be taken, in words
    bool Usable() const { return state == SettingsFileState::Absent || state == SettingsFileState::Good; }
};

class SettingsStore {
public:
    static constexpr uint64_t kDefaultSizeLimit = 4 * 1024 * 1024;

    // Keys live below `rootFolder`; empty means $XDG_CONFIG_HOME (read at each call).
    explicit SettingsStore(std::string rootFolder = std::string());
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Writes one value, creating the key when it is missing. False when the key path
    // or name is not usable, a DWORD is not four bytes, or the file cannot be written.
    // Outside a batch the value is on disk when the call returns.
    bool WriteValue(const std::string& keyPath, const std::string& name, uint32_t type, const void* data,
                    uint32_t length);
    // Reads one value. `length` holds the buffer size on entry and the value's size on
    // return; a null `data` only asks for the size. False when the key or value is
    // absent, or the buffer is too small (then `length` says what is needed).
    bool ReadValue(const std::string& keyPath, const std::string& name, uint32_t* type, void* data,
                   uint32_t* length);

    bool WriteDword(const std::string& keyPath, const std::string& name, uint32_t value);
    bool WriteString(const std::string& keyPath, const std::string& name, const std::string& value);
    // True only when the value exists with the asked type; `value` is untouched otherwise.
    bool ReadDword(const std::string& keyPath, const std::string& name, uint32_t* value);
    bool ReadString(const std::string& keyPath, const std::string& name, std::string* value);

    // True once the key, or a subkey of it, has been written.
    bool KeyExists(const std::string& keyPath);
    // The file that holds a key; empty when the path is not usable.
    std::string KeyFile(const std::string& keyPath);
    // Whether the key's file can be taken as a whole (within a batch: as the batch found it).
    SettingsKeyStatus CheckKey(const std::string& keyPath);

    // A batch of the calling thread: each file is read once, its reads see its own
    // writes, and CommitBatch puts every changed file on disk by one replacement each.
    // Other threads keep reading and writing the files directly meanwhile; their writes
    // to a file the batch changes are kept (the commit applies the batch to the file as
    // it is then). Batches nest; the outermost commit writes. False when a write failed.
    void BeginBatch();
    bool CommitBatch();

    // Removes the temporary files that killed writers left beside the key's file:
    // those of processes that no longer run, and unnamed older ones. Returns how many.
    int RemoveStaleTemporaries(const std::string& keyPath);

    // Key files larger than this are not read (and not written): not one of ours.
    void SetSizeLimit(uint64_t bytes) { mSizeLimit = bytes; }

    struct Value {
        std::string mName;
        uint32_t mType = 0;
        std::vector<uint8_t> mBytes;
    };
    // The values of one file, in file order, found by name.
    struct Contents {
        std::vector<Value> mValues;
        std::unordered_map<std::string, size_t> mIndex;
        const Value* Find(const std::string& name) const;
        void Set(Value value); // replaces a namesake in place, else appends
    };
    // The file's text form and back; Parse fails (with the line in `error`) on any line
    // it cannot take, and a later namesake replaces an earlier one.
    static std::string Format(const Contents& contents);
    static bool Parse(std::string_view text, Contents& contents, std::string* error = nullptr);

private:
    struct Loaded {
        SettingsFileState mState = SettingsFileState::Absent;
        std::string mReason;
        Contents mContents;
    };
    struct BatchFile {
        Loaded mFound;                // as the batch first read it
        Contents mView;               // what reads of the batch see
        std::vector<Value> mChanges;  // in order
    };
    struct Batch {
        std::thread::id mOwner;
        int mDepth = 0;
        std::map<std::string, BatchFile> mFiles;
    };

    std::string Root() const;
    // Splits "Sub\Name" off a value name into the key path and the plain name.
    static void SplitName(const std::string& keyPath, const std::string& name, std::string& fullKey,
                          std::string& valueName);
    Loaded ReadKeyFile(const std::string& file) const;
    // Replaces the file with the loaded contents plus `changes`; moves a damaged file aside first.
    bool Store(const std::string& file, const std::vector<Value>& changes);
    bool WriteKeyFile(const std::string& file, const Contents& contents) const;
    Batch* OwnBatch(); // the calling thread's batch, under the lock
    BatchFile& BatchEntry(Batch& batch, const std::string& file);

    std::string mRootFolder;
    uint64_t mSizeLimit = kDefaultSizeLimit;
    std::unique_ptr<Batch> mBatch;
};
