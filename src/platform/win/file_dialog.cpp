// The open-file dialog on Windows: the system's own common dialog.
#include <windows.h>
// commdlg.h needs the types of windows.h first.
#include <commdlg.h>

#include <algorithm>
#include <span>

#include "platform/sdl/file_dialog.h"
#include "platform/win/utf.h"

namespace hop {

namespace {

// What the open and the save dialogs are both given, in the wide texts the
// dialog points to: they live here as long as the dialog is open.
struct DialogFields {
  DialogFields(const std::string& title, const std::string& filterName, const std::string& pattern,
               const std::string& initialDir)
      : Title(WideFromUtf8(title)),
        // One filter: its description and its pattern, each ended by a zero,
        // and a zero after the last filter.
        Filter(WideFromUtf8(filterName) + L'\0' + WideFromUtf8(pattern) + L'\0' + L'\0'),
        Folder(WideFromUtf8(initialDir)) {
    std::replace(Folder.begin(), Folder.end(), L'/', L'\\');
  }
  DialogFields(const DialogFields&) = delete;
  DialogFields& operator=(const DialogFields&) = delete;

  // The dialog's structure over these texts, the choice coming back in `file`.
  OPENFILENAMEW Fill(std::span<wchar_t> file) const {
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = Filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = Folder.empty() ? nullptr : Folder.c_str();
    ofn.lpstrTitle = Title.c_str();
    return ofn;
  }

  std::wstring Title, Filter, Folder;
};

}  // namespace

std::string RunFileDialog(const std::string& title, const std::string& filterName,
                          const std::string& pattern, const std::string& initialDir,
                          bool& unavailable) {
  // The common dialog is part of Windows: always there.
  unavailable = false;
  const DialogFields fields(title, filterName, pattern, initialDir);
  // The program's own path buffer: 250 characters, the terminator included.
  wchar_t file[250] = {};
  OPENFILENAMEW ofn = fields.Fill(file);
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
  const DialogFields fields(title, filterName, pattern, initialDir);
  // The offered name fills the buffer the choice comes back in.
  wchar_t file[1024] = {};
  const std::wstring offered = WideFromUtf8(suggestedName).substr(0, std::size(file) - 1);
  std::copy(offered.begin(), offered.end(), file);
  OPENFILENAMEW ofn = fields.Fill(file);
  ofn.lpstrDefExt = L"replay";
  // Unlike opening a game, saving leaves the current folder where the
  // game's relative sound names are looked up.
  ofn.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&ofn)) return {};
  return Utf8FromWide(file);
}

}  // namespace hop
