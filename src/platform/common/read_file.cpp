// What the bounded reader says, the same on every system.
#include <string>

#include "platform/files.h"

namespace hop {

// Gives an empty string for Read; size and limit appear only for TooLarge, for example "is 900
// bytes, more than the 512 such a file may have".
std::string FileReadProblem(FileRead read, uint64_t size, uint64_t limit) {
  switch (read) {
    case FileRead::Read:
      return {};
    case FileRead::Missing:
      return "does not exist";
    case FileRead::NotAFile:
      return "is not a regular file";
    case FileRead::TooLarge:
      return "is " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
             " such a file may have";
    case FileRead::Unreadable:
      break;
  }
  // Reached by Unreadable and by any value outside the listed cases.
  return "cannot be read";
}

// True only when the whole file was read within the limit.
bool ReadFileUpTo(const std::string& path, uint64_t limit, std::string& bytes) {
  return ReadFileBounded(path, limit, bytes) == FileRead::Read;
}

}  // namespace hop
