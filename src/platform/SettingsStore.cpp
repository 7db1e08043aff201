#include "platform/SettingsStore.h"

#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kHeader = "TOLVANE SETTINGS 1";
constexpr const char* kFileName = "settings.reg";
// A key file is a few hundred bytes; anything huge is not ours and is not read.
constexpr off_t kMaxFileBytes = 4 * 1024 * 1024;

std::mutex gStoreLock;

bool SameIgnoringCase(const std::string& a, const char* b)
{
    if (a.size() != std::strlen(b))
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c != b[i])
            return false;
    }
    return true;
}

// The key path as folder components; false when a component cannot be a folder name.
bool KeyComponents(const std::string& keyPath, std::vector<std::string>& components)
{
    components.clear();
    size_t start = 0;
    while (start <= keyPath.size()) {
        size_t end = keyPath.find('\\', start);
        if (end == std::string::npos)
            end = keyPath.size();
        const std::string part = keyPath.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        if (part == "." || part == ".." || part.find('/') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return false;
        components.push_back(part);
    }
    if (!components.empty() && SameIgnoringCase(components.front(), "SOFTWARE"))
        components.erase(components.begin());
    return !components.empty();
}

void AppendQuoted(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at `pos`; on success `pos` stands after the closing quote.
bool ParseQuoted(const std::string& line, size_t& pos, std::string& text)
{
    if (pos >= line.size() || line[pos] != '"')
        return false;
    text.clear();
    for (size_t i = pos + 1; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++i >= line.size())
            return false;
        if (line[i] == '"' || line[i] == '\\') {
            text += line[i];
        } else if (line[i] == 'x' && i + 2 < line.size() && HexDigit(line[i + 1]) >= 0 &&
                   HexDigit(line[i + 2]) >= 0) {
            text += char(HexDigit(line[i + 1]) * 16 + HexDigit(line[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    return false;
}

bool ParseHexBytes(const std::string& text, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    if (text.empty())
        return true;
    size_t i = 0;
    for (;;) {
        if (i + 2 > text.size() || HexDigit(text[i]) < 0 || HexDigit(text[i + 1]) < 0)
            return false;
        bytes.push_back(uint8_t(HexDigit(text[i]) * 16 + HexDigit(text[i + 1])));
        i += 2;
        if (i == text.size())
            return true;
        if (text[i] != ',')
            return false;
        ++i;
    }
}

std::string HexBytes(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char item[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(item, sizeof item, i == 0 ? "%02x" : ",%02x", bytes[i]);
        out += item;
    }
    return out;
}

bool WriteAll(int fd, const std::string& text)
{
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n <= 0)
            return false;
        written += size_t(n);
    }
    return true;
}

bool MakeFolders(const std::string& folder)
{
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            const std::string prefix = folder.substr(0, i);
            if (::mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

SettingsStore::SettingsStore(std::string rootFolder) : mRootFolder(std::move(rootFolder)) {}

std::string SettingsStore::Root() const
{
    return mRootFolder.empty() ? GetConfigHome() : mRootFolder;
}

std::string SettingsStore::KeyFile(const std::string& keyPath)
{
    std::vector<std::string> components;
    const std::string root = Root();
    if (root.empty() || !KeyComponents(keyPath, components))
        return std::string();
    std::string file = root;
    for (const std::string& part : components)
        file += "/" + part;
    return file + "/" + kFileName;
}

void SettingsStore::SplitName(const std::string& keyPath, const std::string& name, std::string& fullKey,
                              std::string& valueName)
{
    const size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        fullKey = keyPath;
        valueName = name;
        return;
    }
    fullKey = keyPath + "\\" + name.substr(0, slash);
    valueName = name.substr(slash + 1);
}

bool SettingsStore::ReadKeyFile(const std::string& file, std::vector<Value>& values)
{
    values.clear();
    struct stat info;
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_size > kMaxFileBytes)
        return true;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    if (!std::getline(in, line) || (line != kHeader && line != std::string(kHeader) + "\r"))
        return true; // not one of our files: no values
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t pos = 0;
        Value value;
        if (!ParseQuoted(line, pos, value.mName) || pos >= line.size() || line[pos] != '=')
            continue;
        ++pos;
        bool ok = false;
        if (line.compare(pos, 1, "\"") == 0) {
            std::string text;
            ok = ParseQuoted(line, pos, text) && pos == line.size();
            value.mType = uint32_t(SettingsValueType::String);
            value.mBytes.assign(text.begin(), text.end());
        } else if (line.compare(pos, 6, "dword:") == 0) {
            const std::string digits = line.substr(pos + 6);
            uint32_t number = 0;
            ok = digits.size() == 8;
            for (char c : digits) {
                const int d = HexDigit(c);
                ok = ok && d >= 0;
                number = number * 16 + uint32_t(d < 0 ? 0 : d);
            }
            value.mType = uint32_t(SettingsValueType::Dword);
            value.mBytes = {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)};
        } else if (line.compare(pos, 4, "hex:") == 0) {
            value.mType = uint32_t(SettingsValueType::Binary);
            ok = ParseHexBytes(line.substr(pos + 4), value.mBytes);
        } else if (line.compare(pos, 4, "hex(") == 0) {
            const size_t close = line.find("):", pos);
            unsigned long type = 0;
            char* end = nullptr;
            if (close != std::string::npos && close > pos + 4) {
                const std::string number = line.substr(pos + 4, close - pos - 4);
                type = std::strtoul(number.c_str(), &end, 10);
                ok = end && *end == '\0' && type <= 0xFFFFFFFFul;
            }
            value.mType = uint32_t(type);
            ok = ok && ParseHexBytes(line.substr(close + 2), value.mBytes);
        }
        if (!ok)
            continue;
        bool replaced = false;
        for (Value& existing : values)
            if (existing.mName == value.mName) {
                existing = value;
                replaced = true;
            }
        if (!replaced)
            values.push_back(std::move(value));
    }
    return true;
}

bool SettingsStore::WriteKeyFile(const std::string& file, const std::vector<Value>& values)
{
    std::string text = std::string(kHeader) + "\n";
    for (const Value& value : values) {
        AppendQuoted(text, value.mName);
        text += '=';
        if (value.mType == uint32_t(SettingsValueType::String)) {
            AppendQuoted(text, std::string(value.mBytes.begin(), value.mBytes.end()));
        } else if (value.mType == uint32_t(SettingsValueType::Dword) && value.mBytes.size() == 4) {
            const uint32_t number = uint32_t(value.mBytes[0]) | uint32_t(value.mBytes[1]) << 8 |
                                    uint32_t(value.mBytes[2]) << 16 | uint32_t(value.mBytes[3]) << 24;
            char digits[16];
            std::snprintf(digits, sizeof digits, "dword:%08x", number);
            text += digits;
        } else if (value.mType == uint32_t(SettingsValueType::Binary)) {
            text += "hex:" + HexBytes(value.mBytes);
        } else {
            text += "hex(" + std::to_string(value.mType) + "):" + HexBytes(value.mBytes);
        }
        text += '\n';
    }
    // A file past the limit would read back empty, and the next write would drop every value.
    if (text.size() > size_t(kMaxFileBytes))
        return false;

    const std::string folder = file.substr(0, file.rfind('/'));
    if (!MakeFolders(folder))
        return false;
    std::string temp = file + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0644) == 0 && WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

bool SettingsStore::WriteValue(const std::string& keyPath, const std::string& name, uint32_t type,
                               const void* data, uint32_t length)
{
    if (length > 0 && !data)
        return false;
    if (type == uint32_t(SettingsValueType::Dword) && length != 4)
        return false;
    std::string fullKey;
    std::string valueName;
    SplitName(keyPath, name, fullKey, valueName);
    const std::string file = KeyFile(fullKey);
    if (file.empty())
        return false;

    Value value;
    value.mName = valueName;
    value.mType = type;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    value.mBytes.assign(bytes, bytes + length);
    if (type == uint32_t(SettingsValueType::String)) {
        // Kept up to the terminator: a string value is text.
        const auto nul = std::find(value.mBytes.begin(), value.mBytes.end(), uint8_t(0));
        value.mBytes.erase(nul, value.mBytes.end());
    }

    std::lock_guard<std::mutex> lock(gStoreLock);
    std::vector<Value> values;
    ReadKeyFile(file, values);
    bool replaced = false;
    for (Value& existing : values)
        if (existing.mName == valueName) {
            existing = value;
            replaced = true;
        }
    if (!replaced)
        values.push_back(value);
    return WriteKeyFile(file, values);
}

bool SettingsStore::ReadValue(const std::string& keyPath, const std::string& name, uint32_t* type, void* data,
                              uint32_t* length)
{
    std::string fullKey;
    std::string valueName;
    SplitName(keyPath, name, fullKey, valueName);
    const std::string file = KeyFile(fullKey);
    if (file.empty())
        return false;
    std::vector<Value> values;
    {
        std::lock_guard<std::mutex> lock(gStoreLock);
        if (!ReadKeyFile(file, values))
            return false;
    }
    for (const Value& value : values) {
        if (value.mName != valueName)
            continue;
        std::vector<uint8_t> bytes = value.mBytes;
        if (value.mType == uint32_t(SettingsValueType::String))
            bytes.push_back(0);
        if (type)
            *type = value.mType;
        const uint32_t capacity = length ? *length : 0;
        if (length)
            *length = uint32_t(bytes.size());
        if (!data)
            return length != nullptr;
        if (capacity < bytes.size())
            return false;
        if (!bytes.empty())
            std::memcpy(data, bytes.data(), bytes.size());
        return true;
    }
    return false;
}

bool SettingsStore::WriteDword(const std::string& keyPath, const std::string& name, uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return WriteValue(keyPath, name, uint32_t(SettingsValueType::Dword), bytes, 4);
}

bool SettingsStore::WriteString(const std::string& keyPath, const std::string& name, const std::string& value)
{
    return WriteValue(keyPath, name, uint32_t(SettingsValueType::String), value.c_str(),
                      uint32_t(value.size() + 1));
}

bool SettingsStore::ReadDword(const std::string& keyPath, const std::string& name, uint32_t* value)
{
    uint32_t type = 0;
    uint8_t bytes[4];
    uint32_t length = sizeof bytes;
    if (!ReadValue(keyPath, name, &type, bytes, &length) || type != uint32_t(SettingsValueType::Dword) ||
        length != 4)
        return false;
    *value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

bool SettingsStore::ReadString(const std::string& keyPath, const std::string& name, std::string* value)
{
    uint32_t type = 0;
    uint32_t length = 0;
    if (!ReadValue(keyPath, name, &type, nullptr, &length) || type != uint32_t(SettingsValueType::String))
        return false;
    std::vector<char> buffer(length);
    if (!ReadValue(keyPath, name, &type, buffer.data(), &length) || type != uint32_t(SettingsValueType::String))
        return false;
    *value = std::string(buffer.data(), length > 0 ? length - 1 : 0);
    return true;
}

bool SettingsStore::KeyExists(const std::string& keyPath)
{
    const std::string file = KeyFile(keyPath);
    if (file.empty())
        return false;
    // Writing a subkey makes its parents too, as folders.
    const std::string folder = file.substr(0, file.rfind('/'));
    struct stat info;
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
