/*
 * POSIX answers to the platform's questions. Paths are shown as given, an unset variable reads as
 * empty, the account's home comes from the password database, and the pictures folder comes from
 * xdg-user-dir with a fallback under HOME. Language, Wine and MIDI outputs give fixed answers:
 * empty, false and -1.
 */
#include "platform/system.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace hop {

bool SystemUsesWindowsRules() { return false; }

std::string ShownPath(std::string path) { return path; }

std::string EnvironmentVariable(const char* name) {
  const char* v = std::getenv(name);
  // An unset variable and one set to the empty string both give an empty result.
  return v ? std::string(v) : std::string();
}

std::string AccountHome() {
  // Looked up by user id, so the answer does not depend on HOME; empty when the account has no
  // entry.
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

bool FolderWritable(const std::string& folder) {
  std::error_code ec;
  // Write and search rights together are what creating a file inside the folder needs; access()
  // checks them for the real user id.
  return std::filesystem::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// xdg-user-dir PICTURES, else ~/Pictures.
std::string PicturesFolder() {
  const std::string home = EnvironmentVariable("HOME");
  std::string pictures;
  // A fixed command: nothing from outside reaches the shell.
  if (FILE* pipe = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, pipe)) pictures += buf;
    ::pclose(pipe);
  }
  // Strips the trailing line end, so "/home/a/Pics\n" becomes "/home/a/Pics".
  while (!pictures.empty() && (pictures.back() == '\n' || pictures.back() == '\r')) {
    pictures.pop_back();
  }
  // xdg-user-dir answers the home folder itself when no pictures folder is set.
  if (!pictures.empty() && pictures[0] == '/' && pictures != home) return pictures;
  // The fallback is built from HOME, not AccountHome; with HOME unset the answer is empty.
  return home.empty() ? std::string() : home + "/Pictures";
}

std::string SystemLanguage() { return {}; }

bool RunningUnderWine() { return false; }

int SystemMidiOutputs() { return -1; }

}  // namespace hop
