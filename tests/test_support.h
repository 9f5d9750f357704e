// Shared fixtures: a program on the headless backend in a fresh program folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/common/media_command.h"
#include "platform/headless/headless_platform.h"
#include "solve/solver.h"

namespace hop::test {

// A temporary folder removed when the test ends.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& Path() const { return path_; }
  std::string Str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// A program on the headless backend whose program folder is a fresh temporary
// folder with the built-in system files copied in.
struct HeadlessFixture {
  HeadlessFixture();
  TempDir Dir;
  HeadlessPlatform Sys;
  std::unique_ptr<Program> P;
};

std::string SourcePath(const std::string& relative);
// How far the process's peak resident size grew above what it held while
// `work` ran, in bytes; nothing where the peak cannot be reset and read
// (Linux's /proc/self/clear_refs and status), or under the address sanitizer.
std::optional<size_t> PeakGrowth(const std::function<void()>& work);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The lines of a text (a trace, a log), without their line ends.
std::vector<std::string> Lines(const std::string& text);

// The text of a level of 12 rows by 16 columns, walled round below row 6,
// with the player's start at row 6, column 4 and the tile code `beside` in
// the cell to its right ("06" the goal, "03" a hazard).
std::string SmallLevelText(const std::string& title, int timeLimit, const char* beside);
// That level written at `path`, with the test tile sheet in art/ beside it.
void WriteSmallLevel(const std::string& path, const std::string& title, int timeLimit,
                     const char* beside);

// A program folder at `at` with the built-in menu sounds in system/, as
// beside the programs; returns its path. The TempDir form makes dir/prog.
std::string ProgramDir(const std::filesystem::path& at);
std::string ProgramDir(const TempDir& dir);
// A run recorded through the runner: its replay file and its trace, a line a
// pass.
struct RecordedRun {
  std::string File;
  std::vector<std::string> Trace;
};
// Runs `game` from program start in the runner (seed 1) for `passes` passes
// with the keys of `script`, in the program folder `programDir`, and writes
// the run as a replay at `file` with the runner's digests (every 100 passes
// and at the end). `settings`, when given, is the settings record the run
// starts from: written to the program folder and named in the replay.
RecordedRun RecordRun(const std::string& programDir, const std::string& game,
                      const std::string& script, int64_t passes, const std::string& file,
                      const std::string& settings = "");
// The solver's options for a game, with a budget no test meets.
SolveOptions SolveFor(const std::string& game, const std::string& programDir);

// Writes a game of one level into `dir` (with the test tile sheet in
// art/) and returns its path. Rows: '#' block, 'P' start, 'G' goal, 'W'
// walker, 'B' bouncer, 'H' hazard, '9' a tile code with no rule, '.' empty.
std::string WriteLevel(const TempDir& dir, const std::string& name, int timeLimit,
                       const std::vector<std::string>& rows);

// A value of the runner's trace: a number, a flag, a text (the screen's
// digest), a list (the enemies) or an object (the key gates).
struct TraceValue {
  enum class Kind { Number, Flag, Text, List, Object };
  Kind What = Kind::Number;
  double Number = 0;
  bool Flag = false;
  std::string Text;
  std::vector<TraceValue> Items;
  std::map<std::string, TraceValue> Members;
  bool operator==(const TraceValue&) const = default;
};

// One line of the runner's trace (`--trace`: a JSON object a pass), read
// into its typed fields. A line that is not one fails the test.
struct TraceRow {
  TraceRow() = default;
  explicit TraceRow(const std::string& line);

  bool Has(const std::string& name) const { return Fields.count(name) != 0; }
  // A whole number; a field that is missing or not a number fails the test.
  int64_t Int(const std::string& name) const;
  // A flag; one that is missing or not a flag fails the test.
  bool Flag(const std::string& name) const;
  // A screen's marker ("overlay", "library"): there, and true, only while
  // the screen is open.
  bool Marker(const std::string& name) const { return Has(name) && Flag(name); }
  const std::string& Text(const std::string& name) const;
  const std::vector<TraceValue>& List(const std::string& name) const;
  // Every field but the pass number: the state the pass left.
  std::map<std::string, TraceValue> State() const;

  std::vector<std::string> Names;  // in the line's order
  std::map<std::string, TraceValue> Fields;
  bool operator==(const TraceRow&) const = default;
};
// As JSON, for the failures' messages.
void PrintTo(const TraceValue& v, std::ostream* out);
void PrintTo(const TraceRow& row, std::ostream* out);

// The trace file's rows; rows[n - 1] is the state after pass n.
std::vector<TraceRow> ReadTrace(const std::string& path);

// The media commands logged since `from` (an index into the log).
inline std::vector<std::string> MediaSince(const HeadlessPlatform& sys, size_t from = 0) {
  std::vector<std::string> out;
  for (size_t i = from; i < sys.MediaLog.size(); ++i) out.push_back(sys.MediaLog[i].Command);
  return out;
}

// Runs a media command string on a backend (`now` for the headless one's
// clock), as text from outside arrives: refused unless it parses. A status
// query's answer is written to `reply` as its word.
template <class Media, class... Clock>
bool SendText(Media& media, const std::string& text, std::string& reply, Clock... now) {
  MediaRequest r;
  if (!ParseMediaCommand(text, r)) return false;
  ChannelMode mode = ChannelMode::Stopped;
  if (!media.Run(r, mode, now...)) return false;
  if (r.Verb == MediaVerb::Status) reply = ModeReply(mode);
  return true;
}

// The reply word of a status query on `name`, empty when the query fails.
inline std::string StatusReply(Program& p, SoundName name) {
  ChannelMode mode = ChannelMode::Stopped;
  return p.Sys.Media(SoundRequest(MediaVerb::Status, name), mode) ? ModeReply(mode) : "";
}

// Compares a surface with a committed reference PNG under tests/reference/.
// With HOPSCAPE_UPDATE_REFERENCES=1 in the environment the reference is
// written instead (then look at it before committing).
::testing::AssertionResult MatchesReference(const Surface& s, const std::string& name);

}  // namespace hop::test
