// The files the programs read and write: one bounded reader for every file
// read (regular files only, never waited on), temporary files made new
// beside the file they replace, and text clipped where the window system
// shows it.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/clip_text.h"
#include "core/limits.h"
#include "core/sha256.h"
#include "game/loader.h"
#include "platform/common/temporary_file.h"
#include "sim/sim.h"
#include "test_support.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

TEST(BoundedReader, ReadsRegularFilesWithinTheLimitAndRefusesAllElseAtOnce) {
  TempDir dir;
  const std::string file = dir.Str() + "/file", fifo = dir.Str() + "/fifo";
  WriteFile(file, "12345");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* Name;
    std::string Path;
    uint64_t Limit;
    FileRead Read;
    uint64_t Size;
  } cases[] = {
      {"a file at the limit", file, 5, FileRead::Read, 5},
      {"a file a byte past it", file, 4, FileRead::TooLarge, 5},
      // No writer ever comes: a reader that waited would never return.
      {"a FIFO", fifo, 100, FileRead::NotAFile, 0},
      {"a folder", dir.Str(), 100, FileRead::NotAFile, 0},
      {"a device that never ends", "/dev/zero", 100, FileRead::NotAFile, 0},
      {"no file", dir.Str() + "/none", 100, FileRead::Missing, 0},
      {"a file under a file", file + "/x", 100, FileRead::Missing, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = "before";
    uint64_t size = 0;
    EXPECT_EQ(ReadFileBounded(c.Path, c.Limit, bytes, &size), c.Read);
    EXPECT_EQ(size, c.Size);
    EXPECT_EQ(bytes, c.Read == FileRead::Read ? "12345" : "before");
  }
  EXPECT_EQ(FileReadProblem(FileRead::TooLarge, 5, 4),
            "is 5 bytes, more than the 4 such a file may have");
}

TEST(ReplaceFile, MakesItsTemporaryNewAndNeverWritesThroughWhatItFinds) {
  TempDir dir;
  const std::string path = dir.Str() + "/Goal.sav", victim = dir.Str() + "/victim";
  WriteFile(path, "old");
  WriteFile(victim, "the player's own");
  // What a crash or a playback folder may leave under the old fixed name.
  fs::create_symlink(victim, path + ".tmp");
  ReplaceFileAtomically(path, "new");
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ReadFile(victim), "the player's own");
  EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator{}), 3)
      << "no temporary of this write is left";
  // Only a file is replaced: a device, a FIFO or a folder in its place stays.
  const std::string fifo = dir.Str() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& other : {fifo, dir.Str()}) {
    EXPECT_THROW(ReplaceFileAtomically(other, "x"), std::system_error) << other;
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  // A killed writer's temporary is cleared by the next write once it is
  // old; one that may still be being written is left.
  const std::string stale = path + ".abcdefgh.tmp", fresh = path + ".ijklmnop.tmp";
  WriteFile(stale, "killed");
  WriteFile(fresh, "writing");
  fs::last_write_time(stale, fs::file_time_type::clock::now() - std::chrono::hours(1));
  ReplaceFileAtomically(path, "newer");
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh));
}

// Every backend names its temporaries alike, the form the cleaner of a
// killed writer's leftovers looks for; a taken name is passed over, and a
// folder where every name is taken ends the tries instead of looping.
TEST(TemporaryName, TriesFreshNamesOfTheOneFormUntilOneIsMade) {
  const std::string path = "/saves/Goal.sav";
  // "/saves/Goal.sav." then 8 of [a-z0-9], then ".tmp" (no std::regex: GCC's
  // hardened package build warns inside it).
  const auto ofTheForm = [&path](const std::string& name) {
    const std::string head = path + ".", tail = ".tmp";
    if (name.size() != head.size() + 8 + tail.size() || !name.starts_with(head) ||
        !name.ends_with(tail)) {
      return false;
    }
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(head.size()),
                       name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
  };
  std::vector<std::string> tried;
  const std::string made = CreateTemporaryName(path, [&](const std::string& name) {
    tried.push_back(name);
    return tried.size() == 4;
  });
  ASSERT_EQ(tried.size(), 4u);
  EXPECT_EQ(made, tried.back());
  for (const std::string& name : tried) EXPECT_TRUE(ofTheForm(name)) << name;
  std::sort(tried.begin(), tried.end());
  EXPECT_EQ(std::unique(tried.begin(), tried.end()), tried.end()) << "each try a new name";

  size_t tries = 0;
  const std::string none = CreateTemporaryName(path, [&tries](const std::string&) {
    ++tries;
    return false;
  });
  EXPECT_EQ(none, "");
  EXPECT_GT(tries, 1u);
  EXPECT_LE(tries, 100u);
}

TEST(ClipText, KeepsBothEndsAndNeverCutsACharacter) {
  struct Case {
    const char* Name;
    std::string Text;
    size_t Max;
    std::string Clipped;
  } cases[] = {
      {"short enough", "abc", 3, "abc"},
      {"ends kept", "abcdefghij", 5, "ab\u2026ij"},
      {"Japanese by characters", "あいうえおかきくけこ", 5, "あい\u2026けこ"},
      {"one character", "abcdef", 1, "\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ClipChars(c.Text, c.Max), c.Clipped);
  }
  EXPECT_EQ(ClipBytes("あい", 5), "あ") << "three bytes a character";
  const std::string title(17 << 20, 'T');
  EXPECT_EQ(CaptionText(title).size(), MaxCaptionChars - 1 + std::string("\u2026").size());
  // A message box: each line clipped, and no more lines than show.
  std::string text = std::string(6000, 'x') + "\nshort";
  for (int i = 0; i < 100; ++i) text += "\nline";
  const std::vector<std::string> lines = Lines(MessageBoxText(text));
  ASSERT_EQ(lines.size(), MaxMessageLines + 1);
  EXPECT_EQ(ClipChars(lines[0], MaxMessageLineChars), lines[0]);
  EXPECT_LT(lines[0].size(), MaxMessageLineChars + 3);
  EXPECT_EQ(lines[1], "short");
  EXPECT_EQ(lines.back(), "\u2026");
}

// A title of 17 MB loads; the caption shows its beginning and end, and a
// notice of the same length is clipped alike.
TEST(ClipText, AHugeTitleLoadsAndItsCaptionIsClipped) {
  HeadlessFixture f;
  const std::string game = f.Dir.Str() + "/huge.agm";
  WriteSmallLevel(game, std::string(17 << 20, 'T') + "END", 2000, "06");
  LoadGame(*f.P, game);
  ASSERT_EQ(f.P->Shell.GameLoaded, 1) << (f.Sys.Messages.empty() ? "" : f.Sys.Messages[0].Text);
  EXPECT_EQ(f.P->Game.GameTitle.size(), (size_t{17} << 20) + 3) << "the game keeps its title";
  EXPECT_EQ(f.Sys.Caption, CaptionText(f.P->Game.GameTitle));
  EXPECT_TRUE(f.Sys.Caption.ends_with("TEND"));
  EXPECT_LE(f.Sys.Caption.size(), MaxCaptionChars + 2);
  f.Sys.ShowNotice(f.P->Game.GameTitle);
  EXPECT_EQ(f.Sys.Notices.back(), f.Sys.Caption);
}

// A replay's round that saves, played where the player's save folder holds
// a temporary left by a crash: the playback folder links it, and the save
// must not go through the link into the player's folder.
TEST(PlaybackFolder, ASaveInAPlaybackNeverWritesThroughALinkIntoThePlayersFiles) {
  TempDir dir;
  const std::string game = dir.Str() + "/goal.agm";
  WriteSmallLevel(game, "Goal", 2000, "00");
  const std::string programDir = ProgramDir(dir);
  const std::string save = programDir + "/system/Goal.sav";
  WriteFile(save, "the player's save");
  WriteFile(save + ".tmp", "a stray temporary");
  const std::string replay = dir.Str() + "/saves.replay";
  WriteFile(replay, "hopscape-replay 1\ngame " + game + "\ngame-sha256 " +
                        Sha256Hex(ReadFile(game)) +
                        "\nseed 1\nsettings none\n1 down SPACE\n2 up SPACE\n5 tap R\nend 10\n");
  SimOptions o;
  o.ProgramDir = programDir;
  o.ReplayFile = replay;
  std::vector<std::string> saved;
  o.AfterEachPass = [&](const Program& p, int64_t pass) {
    if (pass == 6) saved.push_back(ReadFile(p.Shell.ProgramDir + "/system/Goal.sav"));
  };
  std::string error;
  ASSERT_EQ(RunSim(o, error), 0) << error;
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_NE(saved[0], "the player's save") << "the playback saved in its own folder";
  EXPECT_EQ(ReadFile(save), "the player's save");
  EXPECT_EQ(ReadFile(save + ".tmp"), "a stray temporary");
}

}  // namespace
}  // namespace hop::test
