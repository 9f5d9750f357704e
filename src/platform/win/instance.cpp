// The program lock, the program folder and the command line on Windows.
#include "platform/instance.h"

#include <io.h>
#include <windows.h>

#include <filesystem>

#include "platform/win/utf.h"

namespace hop {

int ClaimProgramLock(const std::string& programDir, bool& anotherCopy) {
  std::error_code ec;
  std::filesystem::path dir = std::filesystem::path(WideFromUtf8(programDir)) / L"system";
  std::filesystem::create_directories(dir, ec);
  return ClaimLockFile(Utf8FromWide((dir / L".hopscape.lock").wstring()), anotherCopy);
}

namespace {

// How often a claim tries again while a copy that is ending removes the file.
constexpr int LockAttempts = 20;

// Marked for removal by the copy that held it: Windows removes the file once
// its last handle closes, and refuses to open it meanwhile.
bool RemovalPending(HANDLE h) {
  FILE_STANDARD_INFO info{};
  return GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) &&
         info.DeletePending;
}

}  // namespace

int ClaimLockFile(const std::string& lockPath, bool& anotherCopy) {
  anotherCopy = false;
  const std::wstring path = WideFromUtf8(lockPath);
  // Not FILE_FLAG_DELETE_ON_CLOSE: a copy that finds the lock taken would
  // mark the holder's file for removal as it closes its handle, and the
  // copies after it could not open the file at all.
  for (int attempt = 1;; ++attempt) {
    // DELETE lets the holder remove the file as it ends; the last attempt
    // goes without, for a folder that lets the file be written but not
    // removed.
    const DWORD access = GENERIC_READ | GENERIC_WRITE | (attempt < LockAttempts ? DELETE : 0);
    HANDLE h =
        CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      // A file marked for removal refuses to open until its holder closes it.
      if (GetLastError() == ERROR_ACCESS_DENIED && attempt < LockAttempts) {
        Sleep(5);
        continue;
      }
      return -1;
    }
    OVERLAPPED at{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
      anotherCopy = GetLastError() == ERROR_LOCK_VIOLATION;
      CloseHandle(h);
      return -1;
    }
    // Locked just as its holder ended: that file is on its way out.
    if (RemovalPending(h) && attempt < LockAttempts) {
      CloseHandle(h);
      Sleep(5);
      continue;
    }
    // A C descriptor over the handle: the callers close it as they do on
    // Linux, and closing the handle gives the lock back.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), 0);
    if (fd < 0) CloseHandle(h);
    return fd;
  }
}

void ReleaseLockFile(int fd, const std::string&) {
  if (fd < 0) return;
  // Marked for removal while still locked; a copy that opened the file
  // meanwhile sees the mark once it gets the lock, and tries again.
  FILE_DISPOSITION_INFO removal{};
  removal.DeleteFile = TRUE;
  SetFileInformationByHandle(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), FileDispositionInfo,
                             &removal, sizeof removal);
  _close(fd);
}

std::string ProgramFolder() {
  std::wstring buf(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    if (n < buf.size()) {
      buf.resize(n);
      break;
    }
    buf.resize(buf.size() * 2);
  }
  return Utf8FromWide(std::filesystem::path(buf).parent_path().generic_wstring());
}

std::string ProgramCommandLine(int, char**) {
  // The text after the program's name, as the program was started with it:
  // the name ends at its closing quote, or at the first blank.
  const wchar_t* s = GetCommandLineW();
  if (*s == L'"') {
    ++s;
    while (*s && *s != L'"') ++s;
    if (*s) ++s;
  } else {
    while (*s && *s != L' ' && *s != L'\t') ++s;
  }
  while (*s == L' ' || *s == L'\t') ++s;
  // Backslashes stay: the loader reads them as separators.
  return Utf8FromWide(s);
}

std::vector<std::string> ProgramArguments(int, char**) {
  std::vector<std::string> args;
  int n = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!wide) return args;
  for (int i = 1; i < n; ++i) args.push_back(Utf8FromWide(wide[i]));
  LocalFree(wide);
  return args;
}

}  // namespace hop
