/*
 * Decides where data is read from and where settings, saves and the lock file go. ChooseFolders
 * depends only on the LayoutInputs that MachineLayoutInputs gathers from the machine. It either
 * keeps everything under the program's system folder or fills an installed layout, with data under
 * ../share/hopscape or beside a Windows program and user files in XDG folders or the roaming
 * application data folder. The accessors then pick between the stored Places fields and programDir
 * + "/system" by the Installed flag.
 */
#include "services/layout.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "core/paths.h"
#include "platform/files.h"
#include "platform/system.h"

namespace hop {

namespace fs = std::filesystem;

namespace {

// By the base-directory rules a value that is empty or not an absolute path
// is ignored.
std::string AbsoluteOrEmpty(const std::string& value) {
  // For example, "/home/u" is kept, while "home/u" and "" become empty.
  return !value.empty() && value[0] == '/' ? value : std::string();
}

std::string UserBase(const LayoutInputs& in, const char* variable, const char* fallback) {
  // For example, with XDG_CONFIG_HOME unset and HOME=/home/u the result is /home/u/.config; with
  // no usable home at all it is /.config.
  std::string base = AbsoluteOrEmpty(in.Variable(variable));
  if (!base.empty()) return base;
  std::string home = AbsoluteOrEmpty(in.Variable("HOME"));
  if (home.empty()) home = AbsoluteOrEmpty(in.AccountHome);
  if (home.empty()) home = "/";
  return (fs::path(home) / fallback).string();
}

std::string Clean(const fs::path& p) {
  std::string s = GenericTextOf(p.lexically_normal());
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A Windows folder from the environment: absolute ("C:\\..." or a "\\\\server"
// share), written with "/" as the program writes paths; else empty.
std::string WindowsAbsoluteOrEmpty(std::string value) {
  std::replace(value.begin(), value.end(), '\\', '/');
  const bool drive = value.size() >= 3 && std::isalpha(static_cast<unsigned char>(value[0])) &&
                     value[1] == ':' && value[2] == '/';
  return drive || value.starts_with("//") ? value : std::string();
}

// Installed on Windows: the data beside the program (Program Files), the
// user's files in the roaming application data folder.
Folders WindowsInstalled(const LayoutInputs& in) {
  Folders f;
  f.Installed = true;
  const fs::path dir = PathOf(in.ProgramDir);
  f.Data = Clean(dir / "system");
  f.Games = Clean(dir / "games" / "sample");
  std::string base = WindowsAbsoluteOrEmpty(in.Variable("APPDATA"));
  if (base.empty()) {
    base = WindowsAbsoluteOrEmpty(in.Variable("USERPROFILE"));
    if (!base.empty()) base += "/AppData/Roaming";
  }
  if (base.empty()) base = in.ProgramDir;
  f.Config = f.Saves = f.Lock = Clean(PathOf(base) / "Hopscape");
  return f;
}

}  // namespace

LayoutInputs MachineLayoutInputs(const std::string& programDir) {
  LayoutInputs in;
  in.ProgramDir = programDir;
  in.SystemWritable = FolderWritable(programDir + "/system");
  std::error_code ec;
  // The error_code form turns a failed check into false instead of an exception.
  in.PortableMarker = fs::is_regular_file(PathOf(programDir + "/" + PortableMarkerName), ec);
  in.Variable = [](const char* name) { return EnvironmentVariable(name); };
  in.AccountHome = AccountHome();
  in.Windows = SystemUsesWindowsRules();
  return in;
}

Folders ChooseFolders(const LayoutInputs& in) {
  Folders f;
  // On Windows, f comes back untouched only when the marker and a writable system folder are both
  // present; elsewhere a writable system folder alone decides.
  if (in.Windows) return in.PortableMarker && in.SystemWritable ? f : WindowsInstalled(in);
  if (in.SystemWritable) return f;
  f.Installed = true;
  // The path is relative to the program, so a program in /usr/bin gets /usr/share/hopscape/system
  // once cleaned.
  const fs::path share = fs::path(in.ProgramDir) / ".." / "share" / "hopscape";
  f.Data = Clean(share / "system");
  f.Games = Clean(share / "games" / "sample");
  f.Config = Clean(fs::path(UserBase(in, "XDG_CONFIG_HOME", ".config")) / "hopscape");
  f.Saves = Clean(fs::path(UserBase(in, "XDG_DATA_HOME", ".local/share")) / "hopscape");
  std::string runtime = AbsoluteOrEmpty(in.Variable("XDG_RUNTIME_DIR"));
  // Without an absolute XDG_RUNTIME_DIR, the lock sits with the saves.
  f.Lock = runtime.empty() ? f.Saves : Clean(runtime);
  return f;
}

std::string LocaleFolder(const std::string& programDir, const Folders& places) {
  // On Windows the catalogues sit beside the program, installed or not.
  if (!places.Installed || SystemUsesWindowsRules()) return programDir + "/locale";
  return Clean(fs::path(programDir) / ".." / "share" / "locale");
}

std::string LocaleFolder(const Program& p) {
  return LocaleFolder(p.Shell.ProgramDir, p.Shell.Places);
}

std::vector<std::string> LocaleFolders(const std::string& programDir, const Folders& places,
                                       const std::string& ownDir, const Folders& ownPlaces) {
  std::vector<std::string> folders = {LocaleFolder(programDir, places)};
  if (ownDir.empty()) return folders;
  const std::string own = LocaleFolder(ownDir, ownPlaces);
  // The own folder is added only when it differs, so no folder is searched twice.
  if (own != folders[0]) folders.push_back(own);
  return folders;
}

std::string SystemSoundFolder(const Program& p) {
  return p.Shell.Places.Installed ? p.Shell.Places.Data : p.Shell.ProgramDir + "/system";
}

std::string SettingsFolder(const Program& p) {
  return SettingsFolder(p.Shell.ProgramDir, p.Shell.Places);
}

std::string SettingsFolder(const std::string& programDir, const Folders& places) {
  return places.Installed ? places.Config : programDir + "/system";
}

std::string SaveFolder(const Program& p) { return SaveFolder(p.Shell.ProgramDir, p.Shell.Places); }

std::string SaveFolder(const std::string& programDir, const Folders& places) {
  return places.Installed ? places.Saves : programDir + "/system";
}

// Beside the saves: the user's data folder once installed, the `system`
// folder (beside the settings) in the portable layout and in the page.
std::string LibraryFolder(const Program& p) {
  return LibraryFolder(p.Shell.ProgramDir, p.Shell.Places);
}

std::string LibraryFolder(const std::string& programDir, const Folders& places) {
  return SaveFolder(programDir, places) + "/library";
}

std::string LockFile(const Program& p) {
  return p.Shell.Places.Installed ? p.Shell.Places.Lock + "/hopscape.lock"
                                  : p.Shell.ProgramDir + "/system/.hopscape.lock";
}

std::string DialogFolder(const Program& p) {
  if (!p.Shell.Places.Installed) return p.Shell.ProgramDir;
  // When installed, this is the loaded game's folder if known, else the sample games folder.
  if (p.Shell.GameLoaded != 0 && !p.Game.GameDir.empty()) return p.Game.GameDir;
  return p.Shell.Places.Games;
}

std::vector<std::string> PlaybackSources(const std::string& programDir, const Folders& places) {
  if (!places.Installed) return {programDir + "/system"};
  return {places.Data, places.Saves};
}

void PrepareFolder(const Program& p, const std::string& folder) {
  if (p.Shell.Places.Installed) {
    // Installed folders are made private, while portable ones are only ensured to exist.
    MakePrivateFolders(folder);
  } else {
    EnsureFolder(folder);
  }
}

void PrepareLockFolder(const Program& p) {
  std::error_code ec;
  if (!p.Shell.Places.Installed) {
    fs::create_directories(PathOf(p.Shell.ProgramDir) / "system", ec);
    return;
  }
  try {
    // A system_error from making the lock folder is caught, so this call does not pass it on.
    MakePrivateFolders(p.Shell.Places.Lock);
  } catch (const std::system_error&) {
  }
}

}  // namespace hop
