// A cleared round deletes the game's save file at the start of the end
// sequence, through the real play and end steps.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "play/save_file.h"
#include "play_fixture.h"

namespace hop::test {
namespace {

namespace fs = std::filesystem;

// The player stands on the floor one cell left of a goal.
std::vector<std::string> GoalLevel() {
  // The row of '#' cells directly under P and G is the floor the player walks on, and the empty
  // rows above give room for the level's layout.
  return {
      "..............", "..............", "..............", "..............",
      "..............", "..............", "..............", "..............",
      ".....PG.......", "##############", "..............", "..............",
  };
}

// Starts a round, optionally saves, then runs right into the goal. Returns
// with GameMode ClearTriggered, set by the play step.
void PlayToTheGoal(PlayFixture& game, bool save) {
  game.Start();
  game.Frame();
  if (save) {
    // Tapping R and running one frame must leave a save on disk, so the clear later in the round
    // has a file to delete when the caller asks for one.
    game.Sys.TapKey('R');
    game.Frame();
    ASSERT_TRUE(SaveExists(game.Prog()));
  }
  game.Sys.PressKey(vk::Right);
  // Right is held for at most 40 frames, and the loop stops as soon as Mode leaves Playing, so the
  // frame that triggers the clear is the last one run; 40 only caps a round that never reaches the
  // goal.
  for (int i = 0; i < 40 && game.Prog().Shell.Mode == GameMode::Playing; ++i) game.Frame();
  game.Sys.ReleaseKey(vk::Right);
  // Callers rely on this state: their next Frame is the end sequence's first call.
  ASSERT_EQ(game.Prog().Shell.Mode, GameMode::ClearTriggered);
}

// Sorting the names makes two listings compare equal whatever order the directory iterator returns
// them in.
std::vector<std::string> SystemFolderListing(const PlayFixture& game) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(game.Dir.Path() / "system")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RoundEndSave, AClearDeletesTheSaveFileAndWithoutOneDoesNothing) {
  for (bool saved : {true, false}) {
    SCOPED_TRACE(saved ? "with a save file" : "without a save file");
    PlayFixture game(GoalLevel());
    ASSERT_NO_FATAL_FAILURE(PlayToTheGoal(game, saved));
    // The listing is taken just before the end sequence's first call, so the only change allowed
    // afterwards is the save file's removal.
    const std::vector<std::string> before = SystemFolderListing(game);
    game.Frame();  // the end sequence's first call
    const Program& p = game.Prog();
    EXPECT_EQ(p.Shell.Mode, GameMode::ClearShown);
    EXPECT_EQ(p.Shell.StepFailures, 0) << p.Shell.LastStepFailure;
    EXPECT_FALSE(fs::exists(SaveFilePath(p)));
    std::vector<std::string> after = before;
    // std::find is dereferenced through erase without a check, which holds because PlayToTheGoal
    // asserted that the save exists when saved is true.
    if (saved) after.erase(std::find(after.begin(), after.end(), "PlayFixture.sav"));
    EXPECT_EQ(SystemFolderListing(game), after) << "nothing else touched";
    EXPECT_TRUE(game.Sys.Drew("Clear")) << "the first call ran to its end";
  }
}

// What the end sequence did, as the child process that ran it saw it.
struct ChildReport {
  // Every field starts at -1, so a value the child never filled in stands out in the parent's
  // expectations.
  int FirstFailures = -1, FirstMode = -1, FileKept = -1, FirstDrewCaption = -1;
  int LaterFailures = -1, Curtain61 = -1, Curtain62 = -1, Mode531 = -1, Mode532 = -1;
  std::string Failure;
};

TEST(RoundEndSave, AFailedDeletionCutsTheFirstCallShortAndTheSequenceGoesOn) {
  PlayFixture game(GoalLevel());
  ASSERT_NO_FATAL_FAILURE(PlayToTheGoal(game, true));
  const std::string saveFile = SaveFilePath(game.Prog());
  // A folder whose entries cannot be removed. Root removes them all the same,
  // so the end sequence runs in a child process that gives up root first.
  const std::string system = (game.Dir.Path() / "system").string();
  // 0755 lets the unprivileged child enter the game folder; 0555 on system removes write
  // permission, so unlinking the save inside it fails for any user but root.
  ASSERT_EQ(::chmod(game.Dir.Str().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(system.c_str(), 0555), 0);

  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  // fork gives the child a copy of the fixture at ClearTriggered; only the text sent through the
  // pipe reaches the parent.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::ostringstream out;
    // Privileges drop only when the effective uid is 0, group first because after setuid the
    // process can no longer change its group; if either call fails the child reports skip instead
    // of running as root, where the deletion would succeed.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
      out << "skip";
    } else {
      Program& p = game.Prog();
      ChildReport r;
      // Clearing the recorded texts makes Drew("Clear") look only at what the end sequence's calls
      // draw.
      game.Sys.ClearTexts();
      game.Frame();  // call 1
      r.FirstFailures = p.Shell.StepFailures;
      r.FirstMode = static_cast<int>(p.Shell.Mode);
      r.FileKept = fs::exists(saveFile) ? 1 : 0;
      r.FirstDrewCaption = game.Sys.Drew("Clear") ? 1 : 0;
      r.Failure = p.Shell.LastStepFailure;
      // Reading CurtainOffset after calls 61 and 62 brackets the step where the panel first moves,
      // as the expectations require.
      for (int call = 2; call <= 61; ++call) game.Frame();
      r.Curtain61 = p.End.CurtainOffset;
      game.Frame();
      r.Curtain62 = p.End.CurtainOffset;
      for (int call = 63; call <= 531; ++call) game.Frame();
      r.Mode531 = static_cast<int>(p.Shell.Mode);
      game.Frame();
      r.Mode532 = static_cast<int>(p.Shell.Mode);
      // Only failures after call 1 count here, which shows the deletion is not tried again.
      r.LaterFailures = p.Shell.StepFailures - r.FirstFailures;
      // Failure goes last because it may hold spaces; the parent reads the nine numbers with >>
      // and the rest with getline.
      out << r.FirstFailures << ' ' << r.FirstMode << ' ' << r.FileKept << ' ' << r.FirstDrewCaption
          << ' ' << r.LaterFailures << ' ' << r.Curtain61 << ' ' << r.Curtain62 << ' ' << r.Mode531
          << ' ' << r.Mode532 << ' ' << r.Failure;
    }
    const std::string text = out.str();
    // A short write ends the child with status 1, which the parent's status assertion reports
    // together with the text read so far.
    ssize_t written = ::write(pipeEnds[1], text.data(), text.size());
    ::_exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::string text;
  char buf[512];
  // read returns 0 only once every write end is closed, which is why the parent closed its own
  // copy before reading.
  for (ssize_t n; (n = ::read(pipeEnds[0], buf, sizeof buf)) > 0;) text.append(buf, n);
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::chmod(system.c_str(), 0755);
  // Write permission on system was restored just above, before any assertion can return, so the
  // temporary folder can still be removed.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
  if (text == "skip") GTEST_SKIP() << "cannot give up root here";

  ChildReport r;
  std::istringstream in(text);
  in >> r.FirstFailures >> r.FirstMode >> r.FileKept >> r.FirstDrewCaption >> r.LaterFailures >>
      r.Curtain61 >> r.Curtain62 >> r.Mode531 >> r.Mode532;
  // getline keeps the space after Mode532, so the failure text is searched with find rather than
  // compared whole.
  std::getline(in, r.Failure);
  EXPECT_EQ(r.FirstFailures, 1) << "the failed deletion cuts the first call short";
  EXPECT_EQ(r.FirstMode, static_cast<int>(GameMode::ClearShown));
  EXPECT_EQ(r.FileKept, 1);
  EXPECT_EQ(r.FirstDrewCaption, 0) << "the rest of the first call is skipped";
  EXPECT_NE(r.Failure.find("PlayFixture.sav"), std::string::npos) << r.Failure;
  EXPECT_EQ(r.LaterFailures, 0) << "later calls do not try again";
  EXPECT_EQ(r.Curtain61, 0);
  EXPECT_EQ(r.Curtain62, 2) << "the panel in the 62nd call, as after any clear";
  EXPECT_EQ(r.Mode531, static_cast<int>(GameMode::ClearShown));
  EXPECT_EQ(r.Mode532, static_cast<int>(GameMode::Title));
  // The child shares the disk with the parent, so the kept file is also visible from here.
  EXPECT_TRUE(fs::exists(saveFile));
}

}  // namespace
}  // namespace hop::test
