#pragma once
// Whole-file writes that a crash or a full disk cannot leave half done: the bytes go
// to a temporary file in the same folder, are flushed to disk and renamed over the
// old file, and the folder is flushed after, so the old file or the new one survives.
// Honours POSIX rename semantics (same file system); leaves out Windows' ReplaceFile.

#include <string>

// Writes every byte to the descriptor, retrying interrupted writes; false on an error.
bool WriteAllBytes(int fd, const std::string& bytes);

// False (and the reason in error, when given) when any step failed; the old file is
// then untouched and no temporary file is left behind.
bool WriteFileAtomically(const std::string& path, const std::string& bytes, std::string* error = nullptr);
