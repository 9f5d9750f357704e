// The save file and the settings file under write faults: a full disk, a
// file-size limit, a read-only folder, a folder where the file should be.
// Each write runs in a child process (the faults are the process's own),
// which reports what the program did; the parent then looks at the files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "platform/files.h"
#include "play/save_file.h"
#include "play_fixture.h"
#include "shell/settings.h"
#include "small_disk.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

// A child's status where the fault cannot be made on this system.
constexpr int SkipStatus = 77;

enum class Fault { DiskFull, FileSizeLimit, ReadOnlyFolder, FolderInTheWay };

struct FaultCase {
  const char* Name;
  Fault Kind;
};

const FaultCase kFaults[] = {
    {"disk full", Fault::DiskFull},
    {"file-size limit", Fault::FileSizeLimit},
    {"read-only folder", Fault::ReadOnlyFolder},
    {"folder where the file should be", Fault::FolderInTheWay},
};

// Sets up the fault for writing `path` that lies on the file system; returns
// what the child must do to itself before writing.
std::function<void()> Prepare(Fault kind, const std::string& path) {
  const fs::path folder = fs::path(path).parent_path();
  switch (kind) {
    case Fault::DiskFull:
      // A small disk of the child's own, filled up, with the files in it.
      return [folder] {
        if (!MountSmallDisk(folder.string(), 256 << 10)) ::_exit(SkipStatus);
        FillDisk(folder.string());
      };
    case Fault::FileSizeLimit:
      return [] {
        IgnoreFileSizeSignal();  // as the program does at start-up
        rlimit limit{8, 8};
        ::setrlimit(RLIMIT_FSIZE, &limit);
      };
    case Fault::ReadOnlyFolder:
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
      return [] {
        // Permission bits do not stop root: write as an ordinary user.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
      };
    case Fault::FolderInTheWay:
      fs::remove(path);
      fs::create_directory(path);
      return [] {};
  }
  return [] {};
}

void Undo(Fault kind, const std::string& path) {
  if (kind == Fault::ReadOnlyFolder) {
    fs::permissions(fs::path(path).parent_path(), fs::perms::owner_all, fs::perm_options::add);
  }
}

// Runs `body` in a child after `arm`; the child's exit status is the body's
// result (0: as it should be), or 200 + signal when a signal ended it.
int InChild(const std::function<void()>& arm, const std::function<int()>& body) {
  pid_t child = ::fork();
  if (child == 0) {
    arm();
    ::_exit(body());
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  if (WIFSIGNALED(status)) return 200 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

std::vector<std::string> TemporaryFiles(const fs::path& folder) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) found.push_back(name);
  }
  return found;
}

TEST(WriteFaults, AFailedSaveKeepsTheOldFileShowsNoNoticeSkipsTheStepAndPlayGoesOn) {
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.Name);
    PlayFixture f(OpenFloor());
    f.Start();
    const std::string path = f.Dir.Str() + "/system/PlayFixture.sav";
    ASSERT_TRUE(WriteSaveFile(f.Prog()));
    const std::string before = ReadFile(path);
    f.Hero().PlayerX = static_cast<int16_t>(f.Hero().PlayerX + 64);  // a save would differ

    std::function<void()> arm = Prepare(fault.Kind, path);
    int result = InChild(arm, [&] {
      const int16_t time = f.Hero().TimeLeft;
      const int32_t notice = f.Hero().SaveNoticeUntil;
      f.Sys.TapKey(f.Prog().Config.KeySave);
      f.Frame();
      int wrong = 0;
      if (f.Sys.Drew("Save...") || f.Hero().SaveNoticeUntil != notice) wrong |= 1;
      if (f.Hero().TimeLeft != time || f.Prog().Shell.StepFailures != 1) wrong |= 2;
      f.Frame();
      if (f.Hero().TimeLeft != time - 1 || f.Prog().Shell.Mode != GameMode::Playing) wrong |= 4;
      if (!f.Sys.Messages.empty()) wrong |= 8;
      // The files as the child left them (a small disk is the child's own).
      if (!TemporaryFiles(f.Dir.Path() / "system").empty()) wrong |= 16;
      if (fault.Kind != Fault::FolderInTheWay && ReadFile(path) != before) wrong |= 32;
      return wrong;
    });
    Undo(fault.Kind, path);
    if (result == SkipStatus) {
      std::cout << "skipped: no small disk can be mounted here\n";
      continue;
    }
    EXPECT_EQ(result, 0) << "1: notice shown, 2: step not cut short, 4: play stopped, "
                            "8: a message, 16: a temporary file left, 32: the old file "
                            "changed; 200+: killed by that signal";
    EXPECT_TRUE(TemporaryFiles(f.Dir.Path() / "system").empty());
    if (fault.Kind == Fault::FolderInTheWay) {
      EXPECT_TRUE(fs::is_directory(path));
    } else {
      EXPECT_EQ(ReadFile(path), before);
      f.Hero().PlayerX = static_cast<int16_t>(f.Hero().PlayerX - 64);
      EXPECT_TRUE(ReadAndCheckSaveFile(f.Prog()));
    }
  }
}

TEST(WriteFaults, AFailedSettingsWriteKeepsTheOldFileAndReportsNothing) {
  for (const FaultCase& fault : kFaults) {
    SCOPED_TRACE(fault.Name);
    HeadlessFixture F;
    Program& p = *F.P;
    const std::string path = SettingsPath(p);
    p.Config.KeyJump = 90;
    WriteSettings(p);
    const std::string before = ReadFile(path);
    ASSERT_NE(before.find(",90,"), std::string::npos);
    p.Config.KeyJump = 88;
    p.Config.DefaultGame = "a longer name than the record had before.agm";

    std::function<void()> arm = Prepare(fault.Kind, path);
    int result = InChild(arm, [&] {
      try {
        WriteSettings(p);
      } catch (...) {
        return 1;
      }
      int wrong = F.Sys.Messages.empty() ? 0 : 8;
      if (!TemporaryFiles(F.Dir.Path() / "system").empty()) wrong |= 16;
      if (fault.Kind != Fault::FolderInTheWay && ReadFile(path) != before) wrong |= 32;
      return wrong;
    });
    Undo(fault.Kind, path);
    if (result == SkipStatus) {
      std::cout << "skipped: no small disk can be mounted here\n";
      continue;
    }
    EXPECT_EQ(result, 0) << "1: the failure escaped, 8: a message, 16: a temporary file left, "
                            "32: the old file changed; 200+: killed by that signal";
    EXPECT_TRUE(TemporaryFiles(F.Dir.Path() / "system").empty());
    if (fault.Kind == Fault::FolderInTheWay) {
      EXPECT_TRUE(fs::is_directory(path));
    } else {
      EXPECT_EQ(ReadFile(path), before);
      Settings read;
      ReadSettingsRecord(ReadFile(path), read);
      EXPECT_EQ(read.KeyJump, 90);
    }
  }
}

TEST(WriteFaults, StartUpMakesAFileSizeLimitAnErrorInsteadOfTheEnd) {
  HeadlessFixture F;
  int result = InChild([] {},
                       [&] {
                         StartUp(*F.P, RunOptions{});
                         struct sigaction now {};
                         ::sigaction(SIGXFSZ, nullptr, &now);
                         return now.sa_handler == SIG_IGN ? 0 : 1;
                       });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace hop::test
