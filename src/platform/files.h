// Files that must survive a crash or power loss in the middle of a write,
// and folders made for the user's files, as each system makes them safely.
#pragma once

#include <cstddef>
#include <string>

namespace hop {

// Creates the folder when it is missing (its parent must exist). Throws
// std::system_error when it cannot, or when the path is something else.
void EnsureFolder(const std::string& folder);

// Creates every missing folder on the way to `folder`, the new ones private
// to the user (mode 0700 where modes exist; on Windows the user's own
// application data is private already). Throws std::system_error.
void MakePrivateFolders(const std::string& folder);

// A new, empty folder in the system's temporary folder, its name beginning
// with `prefix`; empty when none can be made.
std::string MakeTempFolder(const std::string& prefix);

// Replaces the whole contents of `path` with `bytes`: written to a temporary
// file beside it, flushed to disk, then renamed over the old file, so a crash
// at any moment leaves either the old contents or the new ones. Throws
// std::system_error on failure; the old file is then untouched.
void ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// Reads the whole file into `bytes` when it holds at most `limit` bytes;
// false when it cannot be read or is larger.
bool ReadFileUpTo(const std::string& path, size_t limit, std::string& bytes);

// A write past the process's file-size limit then fails (EFBIG) like any
// other failed write, instead of ending the program with SIGXFSZ. Called
// once at start-up.
void IgnoreFileSizeSignal();

}  // namespace hop
