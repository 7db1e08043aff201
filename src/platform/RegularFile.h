#pragma once
// Opening files that must be plain files on disk (packs, data, settings). A named pipe,
// a device, a socket or a folder in their place is refused at once with a reason,
// never waited on: the open does not block, and the kind is checked on the descriptor.

#include <cstdio>
#include <string>

// What refused an open: the system's error, or a file of the wrong kind.
struct FileOpenError {
    std::string reason;      // "No such file or directory", "is a named pipe, not a file", ...
    bool wrongKind = false;  // it exists but is not a regular file
};

// A descriptor open for reading (close-on-exec, blocking again once checked), or -1.
int OpenRegularFileForReading(const std::string& path, FileOpenError* error = nullptr);

// fopen() for regular files: the same modes ("r", "rb", "w+", "a", ...; 'x' as in glibc).
// A write mode creates the file and empties it only once it is known to be a regular file.
FILE* OpenRegularFileStream(const std::string& path, const std::string& mode, FileOpenError* error = nullptr);

// The kind of a non-regular file in words ("a named pipe", "a folder", ...).
const char* DescribeFileKind(unsigned mode);
