// The open-file dialog on Windows: the system's own common dialog.
#include <windows.h>
// commdlg.h needs the types of windows.h first.
#include <commdlg.h>

#include <algorithm>

#include "platform/sdl/file_dialog.h"
#include "platform/win/utf.h"

namespace hop {

std::string RunFileDialog(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          bool& unavailable) {
  // The common dialog is part of Windows: always there.
  unavailable = false;
  std::wstring wideTitle = WideFromUtf8(title);
  // One filter: its description and its pattern, each ended by a zero, and
  // a zero after the last filter.
  std::wstring filter = WideFromUtf8(filterName) + L'\0' + WideFromUtf8(pattern) + L'\0' + L'\0';
  std::wstring folder = WideFromUtf8(initialDir);
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  // The program's own path buffer: 250 characters, the terminator included.
  wchar_t file[250] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = static_cast<DWORD>(std::size(file));
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = wideTitle.c_str();
  // The choice also becomes the current folder, where relative sound names
  // are looked up.
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameW(&ofn)) return {};
  // Backslashes stay: the loader reads them as separators.
  return Utf8FromWide(file);
}

std::string RunSaveDialog(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          const std::string& suggestedName, bool& unavailable) {
  unavailable = false;
  std::wstring wideTitle = WideFromUtf8(title);
  std::wstring filter = WideFromUtf8(filterName) + L'\0' + WideFromUtf8(pattern) + L'\0' + L'\0';
  std::wstring folder = WideFromUtf8(initialDir);
  std::replace(folder.begin(), folder.end(), L'/', L'\\');
  // The offered name fills the buffer the choice comes back in.
  wchar_t file[1024] = {};
  const std::wstring offered = WideFromUtf8(suggestedName).substr(0, std::size(file) - 1);
  std::copy(offered.begin(), offered.end(), file);
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = GetActiveWindow();
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = static_cast<DWORD>(std::size(file));
  ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  ofn.lpstrTitle = wideTitle.c_str();
  ofn.lpstrDefExt = L"replay";
  // Unlike opening a game, saving leaves the current folder where the
  // game's relative sound names are looked up.
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return {};
  return Utf8FromWide(file);
}

}  // namespace hop
