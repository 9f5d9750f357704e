// Files that must survive a crash or power loss in the middle of a write,
// and folders made for the user's files, as each system makes them safely.
#pragma once

#include <cstddef>
#include <cstdint>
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
// at any moment leaves either the old contents or the new ones. The
// temporary is made new for this write, under a name of its own: a file or
// a link found in its place is never opened. Throws std::system_error on
// failure; the old file is then untouched and the temporary removed.
void ReplaceFileAtomically(const std::string& path, const std::string& bytes);

// What a bounded read found.
enum class FileRead { Read, Missing, NotAFile, TooLarge, Unreadable };

// Reads the whole of a regular file holding at most `limit` bytes: every
// file the programs read comes through here. Anything else is refused at
// once and never waited on: a FIFO, a device or a folder (NotAFile), a file
// larger than the limit (TooLarge, measured before it is read). `bytes` is
// set only when read; `size`, when given, gets the file's size.
FileRead ReadFileBounded(const std::string& path, uint64_t limit, std::string& bytes,
                         uint64_t* size = nullptr);
// Why a read was refused, in words that follow the file's name in a
// message ("is not a regular file").
std::string FileReadProblem(FileRead read, uint64_t size, uint64_t limit);
// ReadFileBounded, true when read.
bool ReadFileUpTo(const std::string& path, uint64_t limit, std::string& bytes);

// A write past the process's file-size limit then fails (EFBIG) like any
// other failed write, instead of ending the program with SIGXFSZ. Called
// once at start-up.
void IgnoreFileSizeSignal();

}  // namespace hop
