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

void ReplaceFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  const std::wstring wideTemp = WideFromUtf8(temp);
  HANDLE h = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) ThrowLastError("open " + temp);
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

// Windows has no file-size signal: a write past a limit simply fails.
void IgnoreFileSizeSignal() {}

}  // namespace hop
