#include "services/layout.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/win/utf.h"
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/paths.h"
#include "services/atomic_file.h"

namespace hop {

namespace fs = std::filesystem;

namespace {

// By the base-directory rules a value that is empty or not an absolute path
// is ignored.
std::string AbsoluteOrEmpty(const std::string& value) {
  return !value.empty() && value[0] == '/' ? value : std::string();
}

std::string UserBase(const LayoutInputs& in, const char* variable, const char* fallback) {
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

#ifdef _WIN32
LayoutInputs MachineLayoutInputs(const std::string& programDir) {
  LayoutInputs in;
  in.ProgramDir = programDir;
  in.Windows = true;
  // Write access under Program Files is a matter of the folder's access
  // list, which the file attributes do not show: try it.
  const std::wstring probe = WideFromUtf8(programDir + "/system/.hopscape-write-test");
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  in.SystemWritable = h != INVALID_HANDLE_VALUE;
  if (in.SystemWritable) CloseHandle(h);
  in.Variable = [](const char* name) {
    const wchar_t* v = _wgetenv(WideFromUtf8(name).c_str());
    return v ? Utf8FromWide(v) : std::string();
  };
  return in;
}
#else
LayoutInputs MachineLayoutInputs(const std::string& programDir) {
  LayoutInputs in;
  in.ProgramDir = programDir;
  const std::string system = programDir + "/system";
  std::error_code ec;
  in.SystemWritable = fs::is_directory(system, ec) && ::access(system.c_str(), W_OK | X_OK) == 0;
  in.Variable = [](const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
  };
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) in.AccountHome = pw->pw_dir;
  return in;
}
#endif

Folders ChooseFolders(const LayoutInputs& in) {
  Folders f;
  if (in.SystemWritable) return f;
  if (in.Windows) return WindowsInstalled(in);
  f.Installed = true;
  const fs::path share = fs::path(in.ProgramDir) / ".." / "share" / "hopscape";
  f.Data = Clean(share / "system");
  f.Games = Clean(share / "games" / "sample");
  f.Config = Clean(fs::path(UserBase(in, "XDG_CONFIG_HOME", ".config")) / "hopscape");
  f.Saves = Clean(fs::path(UserBase(in, "XDG_DATA_HOME", ".local/share")) / "hopscape");
  std::string runtime = AbsoluteOrEmpty(in.Variable("XDG_RUNTIME_DIR"));
  f.Lock = runtime.empty() ? f.Saves : Clean(runtime);
  return f;
}

std::string LocaleFolder(const std::string& programDir, [[maybe_unused]] const Folders& places) {
#ifdef _WIN32
  // Installed or not, the catalogues sit beside the program.
  return programDir + "/locale";
#else
  if (!places.Installed) return programDir + "/locale";
  return Clean(fs::path(programDir) / ".." / "share" / "locale");
#endif
}

std::string LocaleFolder(const Program& p) {
  return LocaleFolder(p.Shell.ProgramDir, p.Shell.Places);
}

std::string SystemSoundFolder(const Program& p) {
  return p.Shell.Places.Installed ? p.Shell.Places.Data : p.Shell.ProgramDir + "/system";
}

std::string SettingsFolder(const Program& p) {
  return p.Shell.Places.Installed ? p.Shell.Places.Config : p.Shell.ProgramDir + "/system";
}

std::string SaveFolder(const Program& p) {
  return p.Shell.Places.Installed ? p.Shell.Places.Saves : p.Shell.ProgramDir + "/system";
}

std::string LockFile(const Program& p) {
  return p.Shell.Places.Installed ? p.Shell.Places.Lock + "/hopscape.lock"
                                  : p.Shell.ProgramDir + "/system/.hopscape.lock";
}

std::string DialogFolder(const Program& p) {
  if (!p.Shell.Places.Installed) return p.Shell.ProgramDir;
  if (p.Shell.GameLoaded != 0 && !p.Game.GameDir.empty()) return p.Game.GameDir;
  return p.Shell.Places.Games;
}

#ifdef _WIN32
// The application data folder is the user's own already.
void MakePrivateFolders(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(PathOf(folder), ec);
  if (!fs::is_directory(PathOf(folder), ec)) {
    throw std::system_error(ec ? ec : std::make_error_code(std::errc::not_a_directory),
                            "create folder " + folder);
  }
}
#else
void MakePrivateFolders(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return;
  const fs::path parent = fs::path(folder).parent_path();
  if (!parent.empty() && parent != fs::path(folder)) MakePrivateFolders(parent.string());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "create folder " + folder);
  }
  if (!fs::is_directory(folder, ec)) {
    throw std::system_error(std::make_error_code(std::errc::not_a_directory), folder);
  }
}
#endif

void PrepareFolder(const Program& p, const std::string& folder) {
  if (p.Shell.Places.Installed) {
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
    MakePrivateFolders(p.Shell.Places.Lock);
  } catch (const std::system_error&) {
  }
}

}  // namespace hop
