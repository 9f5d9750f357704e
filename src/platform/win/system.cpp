#include "platform/system.h"

#include <windows.h>
// shlobj.h needs the types of windows.h first.
#include <knownfolders.h>
#include <mmsystem.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/win/utf.h"

namespace hop {

bool SystemUsesWindowsRules() { return true; }

// The program writes "/" inside; the player reads paths as Explorer shows them.
std::string ShownPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string EnvironmentVariable(const char* name) {
  const wchar_t* v = _wgetenv(WideFromUtf8(name).c_str());
  return v ? Utf8FromWide(v) : std::string();
}

// Windows keeps no home in a user database that the program would read.
std::string AccountHome() { return {}; }

bool FolderWritable(const std::string& folder) {
  // Write access under Program Files is a matter of the folder's access
  // list, which the file attributes do not show: try it.
  const std::wstring probe = WideFromUtf8(folder + "/.hopscape-write-test");
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

std::string PicturesFolder() {
  PWSTR folder = nullptr;
  std::string pictures;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Pictures, 0, nullptr, &folder))) {
    pictures = Utf8FromWide(std::filesystem::path(folder).generic_wstring());
  }
  CoTaskMemFree(folder);  // also when the call failed
  return pictures;
}

std::string SystemLanguage() {
  const LANGID ui = GetUserDefaultUILanguage();
  if (PRIMARYLANGID(ui) == LANG_JAPANESE) return "ja";
  wchar_t code[9] = {};
  if (GetLocaleInfoW(MAKELCID(ui, SORT_DEFAULT), LOCALE_SISO639LANGNAME, code, 9) > 0) {
    return Utf8FromWide(code);
  }
  return "en";
}

bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

int SystemMidiOutputs() { return static_cast<int>(midiOutGetNumDevs()); }

}  // namespace hop
