/*
 * Gives tests a private folder and scoped changes of the working folder and the environment. Each
 * class makes its change in the constructor and undoes it in the destructor. The working folder
 * and the environment belong to the whole process, so nested scopes must end in reverse order to
 * restore the right values.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

TempFolder::TempFolder()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && base[0] ? base : "/tmp") + "/tolvane-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp needs a writable, zero-terminated text, because it replaces the XXXXXX in place.
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    mPath = buffer.data();
}

TempFolder::~TempFolder()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(mPath, ec);
}

ScopedCurrentFolder::ScopedCurrentFolder(const std::string& folder)
    : mOld(std::filesystem::current_path().string())
{
    std::filesystem::current_path(folder);
}

ScopedCurrentFolder::~ScopedCurrentFolder()
{
    std::error_code ec;
    std::filesystem::current_path(mOld, ec);
}

ScopedEnv::ScopedEnv(const std::string& name, const char* value) : mName(name)
{
    // Copied before the change, since setenv may invalidate the pointer. An unset variable leaves
    // mOld empty, which differs from one set to an empty text.
    if (const char* old = std::getenv(name.c_str()))
        mOld = old;
    if (value)
        ::setenv(name.c_str(), value, 1);
    else
        ::unsetenv(name.c_str());
}

ScopedEnv::~ScopedEnv()
{
    if (mOld)
        ::setenv(mName.c_str(), mOld->c_str(), 1);
    else
        ::unsetenv(mName.c_str());
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}
