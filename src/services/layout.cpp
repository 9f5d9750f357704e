#include "services/layout.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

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
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

}  // namespace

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

Folders ChooseFolders(const LayoutInputs& in) {
  Folders f;
  if (in.SystemWritable) return f;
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

std::string LocaleFolder(const std::string& programDir, const Folders& places) {
  if (!places.Installed) return programDir + "/locale";
  return Clean(fs::path(programDir) / ".." / "share" / "locale");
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
    fs::create_directories(fs::path(p.Shell.ProgramDir) / "system", ec);
    return;
  }
  try {
    MakePrivateFolders(p.Shell.Places.Lock);
  } catch (const std::system_error&) {
  }
}

}  // namespace hop
