// Crash-safe file replacement on Windows: the byte-exact contents (no text
// mode), flushed, then moved over the old file in one step, which a plain
// rename refuses to do when the target exists.
#include "platform/files.h"

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "core/paths.h"
#include "platform/common/temporary_file.h"
#include "platform/win/utf.h"

namespace hop {

namespace {

[[noreturn]] void ThrowLastError(const std::string& what) {
  throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

bool IsFolder(const std::wstring& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

void EnsureFolder(const std::string& folder) {
  std::wstring wide = WideFromUtf8(folder);
  if (IsFolder(wide)) return;
  if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    ThrowLastError("create folder " + folder);
  }
  if (!IsFolder(wide)) {
    throw std::system_error(std::make_error_code(std::errc::not_a_directory), folder);
  }
}

// The application data folder is the user's own already.
void MakePrivateFolders(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(PathOf(folder), ec);
  if (!std::filesystem::is_directory(PathOf(folder), ec)) {
    throw std::system_error(ec ? ec : std::make_error_code(std::errc::not_a_directory),
                            "create folder " + folder);
  }
}

std::string MakeTempFolder(const std::string& prefix) {
  // No mkdtemp here: a random name, taken only if the folder is made anew.
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  std::random_device randomDevice;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate = temp / PathOf(prefix + std::to_string(randomDevice()));
    if (std::filesystem::create_directory(candidate, ec)) return GenericTextOf(candidate);
  }
  return {};
}

namespace {

// A temporary beside `path` made new for one write (CREATE_NEW never opens
// a file or a link left in its place), under a name of its own.
HANDLE CreateTemporary(const std::string& path, std::string& temp) {
  HANDLE h = INVALID_HANDLE_VALUE;
  DWORD taken = ERROR_FILE_EXISTS;
  temp = CreateTemporaryName(path, [&](const std::string& name) {
    h = CreateFileW(WideFromUtf8(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return true;
    taken = GetLastError();
    if (taken != ERROR_FILE_EXISTS && taken != ERROR_ALREADY_EXISTS) {
      ThrowLastError("open " + name);
    }
    return false;
  });
  if (h == INVALID_HANDLE_VALUE) {
    SetLastError(taken);  // every name tried was taken
    ThrowLastError("open " + path + ".tmp");
  }
  return h;
}

}  // namespace

void ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  // Only a file is replaced, never a folder.
  if (IsFolder(WideFromUtf8(path))) {
    throw std::system_error(std::make_error_code(std::errc::invalid_argument),
                            "replace " + path + ": not a regular file");
  }
  std::string temp;
  HANDLE h = CreateTemporary(path, temp);
  const std::wstring wideTemp = WideFromUtf8(temp);
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    ok = WriteFile(h, bytes.data() + done, want, &n, nullptr) && n > 0;
    done += n;
  }
  ok = ok && FlushFileBuffers(h);
  DWORD error = GetLastError();
  CloseHandle(h);
  if (!ok) {
    DeleteFileW(wideTemp.c_str());
    SetLastError(error);
    ThrowLastError("write " + temp);
  }
  if (!MoveFileExW(wideTemp.c_str(), WideFromUtf8(path).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
    DeleteFileW(wideTemp.c_str());
    SetLastError(error);
    ThrowLastError("rename " + temp);
  }
}

FileRead ReadFileBounded(const std::string& path, uint64_t limit, std::string& bytes,
                         uint64_t* size) {
  // Backup semantics open a folder too, so that it is told apart; a pipe or
  // a device is opened without waiting and refused by its type.
  HANDLE h = CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD e = GetLastError();
    return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND ? FileRead::Missing
                                                                  : FileRead::Unreadable;
  }
  FileRead result = FileRead::Read;
  BY_HANDLE_FILE_INFORMATION info{};
  LARGE_INTEGER length{};
  std::string read;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    result = FileRead::NotAFile;
  } else if (!GetFileSizeEx(h, &length)) {
    result = FileRead::Unreadable;
  } else {
    const uint64_t measured = static_cast<uint64_t>(length.QuadPart);
    if (size) *size = measured;
    if (measured > limit) result = FileRead::TooLarge;
  }
  if (result == FileRead::Read) {
    // To the end, never past the limit, even if the file grows meanwhile.
    read.reserve(static_cast<size_t>(length.QuadPart));
    char chunk[1 << 16];
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
        result = FileRead::Unreadable;
        break;
      }
      if (n == 0) break;
      read.append(chunk, n);
      if (read.size() > limit) {
        if (size) *size = read.size();
        result = FileRead::TooLarge;
        break;
      }
    }
  }
  CloseHandle(h);
  if (result == FileRead::Read) bytes = std::move(read);
  return result;
}

// Windows has no file-size signal: a write past a limit simply fails.
void IgnoreFileSizeSignal() {}

}  // namespace hop
