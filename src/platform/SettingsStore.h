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
// Every write replaces the file atomically (temporary file, then rename), so a crash
// never leaves half a file. A damaged file never fails a read with more than "absent":
// lines that do not parse are skipped, a file without its header holds no values.
// Operations are serialised within the process; key names are case-sensitive.

#include <cstdint>
#include <string>
#include <vector>

enum class SettingsValueType : uint32_t {
    String = 1, // text, read back with a terminating NUL
    Binary = 3,
    Dword = 4,  // exactly four bytes, little-endian
};

class SettingsStore {
public:
    // Keys live below `rootFolder`; empty means $XDG_CONFIG_HOME (read at each call).
    explicit SettingsStore(std::string rootFolder = std::string());

    // Writes one value, creating the key when it is missing. False when the key path
    // or name is not usable, a DWORD is not four bytes, or the file cannot be written.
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

private:
    struct Value {
        std::string mName;
        uint32_t mType = 0;
        std::vector<uint8_t> mBytes;
    };

    std::string Root() const;
    // Splits "Sub\Name" off a value name into the key path and the plain name.
    static void SplitName(const std::string& keyPath, const std::string& name, std::string& fullKey,
                          std::string& valueName);
    static bool ReadKeyFile(const std::string& file, std::vector<Value>& values);
    static bool WriteKeyFile(const std::string& file, const std::vector<Value>& values);

    std::string mRootFolder;
};
