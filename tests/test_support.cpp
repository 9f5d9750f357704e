/*
 * Support routines for the test suite: temporary folders, a headless program fixture, file and
 * level writers, recording a runner run as a replay, comparing a surface with a reference PNG,
 * reading the runner's JSON trace, and measuring peak memory growth. RecordRun writes the key
 * script and any settings into the program folder and runs RunSim with a trace file. It then
 * builds a ReplayData from the script's event lines and the run's digests, and reads the trace
 * back as lines. TraceRow parses one trace line through the file-local TraceParser, whose Names
 * field holds the key order of the last object it closed.
 */
#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/pictures.h"
#include "services/replay_file.h"
#include "sim/sim.h"

namespace hop::test {

TempDir::TempDir() {
  // The process id together with a static counter keeps names apart, both between test processes
  // and between TempDirs in one process; for example, the second TempDir of pid 4242 is
  // hopscape-test-4242-1.
  static std::atomic<int> counter{0};
  path_ = std::filesystem::temp_directory_path() /
          ("hopscape-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // Clears anything left under the same name, such as by an earlier process that had the same pid.
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing when removal fails.
  std::filesystem::remove_all(path_, ec);
}

HeadlessFixture::HeadlessFixture() {
  std::filesystem::path system = std::filesystem::path(HOPSCAPE_BINARY_DIR) / "system";
  std::filesystem::create_directories(Dir.Path() / "system");
  std::error_code ec;
  // With ec, a missing build system folder yields no entries instead of throwing, and copy errors
  // are ignored as well; subfolders are skipped.
  for (const auto& entry : std::filesystem::directory_iterator(system, ec)) {
    if (entry.is_regular_file()) {
      std::filesystem::copy_file(entry.path(), Dir.Path() / "system" / entry.path().filename(), ec);
    }
  }
  // Sys is declared before P, so it is constructed by the time P is made from it; the program
  // folder is pointed at the temporary one only after construction.
  P = std::make_unique<Program>(Sys);
  P->Shell.ProgramDir = Dir.Str();
}

std::string SourcePath(const std::string& relative) {
  return std::string(HOPSCAPE_SOURCE_DIR) + "/" + relative;
}

std::string ReadFile(const std::string& path) {
  // A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // Creates the parent folders first, so callers can write to new nested paths; trunc replaces any
  // earlier content.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

RecordedRun RecordRun(const std::string& programDir, const std::string& game,
                      const std::string& script, int64_t passes, const std::string& file,
                      const std::string& settings) {
  // Written before the run, with a CRLF end, so the run starts from these settings.
  if (!settings.empty()) WriteFile(programDir + "/system/config.dat", settings + "\r\n");
  SimOptions o;
  o.ProgramDir = programDir;
  o.CommandLine = game;
  o.Frames = passes;
  o.InputFile = programDir + "/keys.txt";
  o.TraceFile = programDir + "/trace.jsonl";
  WriteFile(o.InputFile, script);
  SimResult result;
  std::string error;
  // EXPECT rather than ASSERT, so the replay is still written and returned after a failed run.
  EXPECT_EQ(RunSim(o, error, &result), 0) << error;
  ReplayData r;
  r.GamePath = game;
  EXPECT_TRUE(FileSha256(r.GamePath, r.GameSha256, error)) << error;
  r.HasSettings = !settings.empty();
  r.SettingsRecord = settings;
  // Empty lines and lines starting with '#' stay out of the replay's events, although the runner
  // was given the whole script.
  for (const std::string& line : Lines(script)) {
    if (!line.empty() && line[0] != '#') r.EventLines.push_back(line);
  }
  for (const auto& [pass, digest] : result.Digests) r.Checks.push_back({pass, digest});
  r.End = passes;
  WriteFile(file, ReplayText(r));
  // The trace is read back only after RunSim has returned.
  return {file, Lines(ReadFile(o.TraceFile))};
}

::testing::AssertionResult MatchesReference(const Surface& s, const std::string& name) {
  std::string path = SourcePath("tests/reference/" + name);
  const char* update = std::getenv("HOPSCAPE_UPDATE_REFERENCES");
  // Only the exact value "1" turns on update mode.
  if (update && std::string(update) == "1") {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (!SavePng(path, s)) return ::testing::AssertionFailure() << "cannot write " << path;
    return ::testing::AssertionSuccess();
  }
  Surface ref;
  std::string error;
  if (!LoadPictureFile(path, ref, error)) {
    return ::testing::AssertionFailure() << "cannot read " << path << ": " << error;
  }
  // The pixel loop below indexes both surfaces with s's bounds, so it needs equal sizes.
  if (ref.W != s.W || ref.H != s.H) {
    return ::testing::AssertionFailure() << name << ": size " << s.W << "x" << s.H
                                         << " differs from the reference " << ref.W << "x" << ref.H;
  }
  int differing = 0;
  int firstX = -1, firstY = -1;
  for (int y = 0; y < s.H; ++y) {
    for (int x = 0; x < s.W; ++x) {
      if (s.At(x, y) != ref.At(x, y)) {
        // Counts every difference but keeps only the first in row order; the comma operator sets
        // both coordinates.
        if (differing++ == 0) firstX = x, firstY = y;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  // Named by the stem, so "menu/title.png" gives title.actual.png in the system temp folder;
  // SavePng's result is not checked.
  std::string actual = (std::filesystem::temp_directory_path() /
                        (std::filesystem::path(name).stem().string() + ".actual.png"))
                           .string();
  SavePng(actual, s);
  return ::testing::AssertionFailure()
         << name << ": " << differing << " pixels differ, first at (" << firstX << ", " << firstY
         << "); actual frame in " << actual;
}

std::string SmallLevelText(const std::string& title, int timeLimit, const char* beside) {
  // Header lines: title, description and sheet path; then the time limit, 6, 12 rows and 16
  // columns; then five sound names.
  std::string s = "\"" + title + "\",\"A test level.\",\"art\\sheet.png\"\n" +
                  std::to_string(timeLimit) +
                  ",6,12,16\n\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"over.wav\",\"song.mid\"\n";
  for (int row = 0; row < 12; ++row) {
    std::string line;
    for (int col = 0; col < 16; ++col) {
      // Row 0, rows 7 to 11 and columns 0 and 15 are code 02, which leaves rows 1 to 6, columns 1
      // to 14 open, with row 7 directly under the start.
      if (row == 0 || row >= 7 || col == 0 || col == 15) {
        line += "02";
      } else if (row == 6 && col == 4) {
        line += "01";
      } else if (row == 6 && col == 5) {
        // Inserted as given; it must be two characters long for the row to stay 32 characters
        // wide.
        line += beside;
      } else {
        line += "00";
      }
    }
    s += line + "\n";
  }
  return s;
}

std::string ProgramDir(const std::filesystem::path& at) {
  std::filesystem::create_directories(at / "system");
  // overwrite_existing lets the same folder be prepared twice without copy_file throwing.
  for (const char* f : {"ok.wav", "select.wav"}) {
    std::filesystem::copy_file(SourcePath(std::string("assets/system/") + f), at / "system" / f,
                               std::filesystem::copy_options::overwrite_existing);
  }
  return at.string();
}

std::string ProgramDir(const TempDir& dir) { return ProgramDir(dir.Path() / "prog"); }

SolveOptions SolveFor(const std::string& game, const std::string& programDir) {
  SolveOptions o;
  o.GamePath = game;
  o.ProgramDir = programDir;
  o.BudgetSeconds = 120;
  return o;
}

void WriteSmallLevel(const std::string& path, const std::string& title, int timeLimit,
                     const char* beside) {
  // The level text names art\sheet.png, so the sheet goes in an art folder next to the level.
  const std::filesystem::path art = std::filesystem::path(path).parent_path() / "art";
  std::filesystem::create_directories(art);
  std::filesystem::copy_file(SourcePath("tests/fixtures/games/art/sheet.png"), art / "sheet.png",
                             std::filesystem::copy_options::overwrite_existing);
  WriteFile(path, SmallLevelText(title, timeLimit, beside));
}

std::string WriteLevel(const TempDir& dir, const std::string& name, int timeLimit,
                       const std::vector<std::string>& rows) {
  std::filesystem::create_directories(dir.Path() / "art");
  std::filesystem::copy_file(SourcePath("tests/fixtures/games/art/sheet.png"),
                             dir.Path() / "art" / "sheet.png",
                             std::filesystem::copy_options::overwrite_existing);
  std::string text = "\"" + name + "\",\"\",\"art\\sheet.png\"\r\n";
  // The size comes from the rows: they must be non-empty and of equal length. Lines end in CRLF
  // here, unlike in SmallLevelText.
  text += std::to_string(timeLimit) + ",6," + std::to_string(rows.size()) + "," +
          std::to_string(rows[0].size()) + "\r\n";
  text += "\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"over.wav\",\"song.mid\"\r\n";
  for (const std::string& row : rows) {
    for (char c : row) {
      // Any other character, '.' included, becomes "00".
      text += c == '#'   ? "02"
              : c == 'P' ? "01"
              : c == 'H' ? "03"
              : c == 'B' ? "04"
              : c == 'W' ? "05"
              : c == 'G' ? "06"
              : c == '9' ? "09"
                         : "00";
    }
    text += "\r\n";
  }
  std::string path = (dir.Path() / (name + ".agm")).string();
  WriteFile(path, text);
  return path;
}

}  // namespace hop::test

namespace hop::test {

namespace {

// The JSON the runner writes: objects, lists, numbers, true and false,
// texts with the escapes it uses.
class TraceParser {
 public:
  // Keeps a reference to the text, so the text must outlive the parser.
  explicit TraceParser(const std::string& text) : s_(text) {}

  bool Value(TraceValue& v) {
    Blanks();
    if (at_ >= s_.size()) return false;
    const char c = s_[at_];
    if (c == '{') return Object(v);
    if (c == '[') return List(v);
    // The comma operator sets the kind, then returns the result of parsing the text.
    if (c == '"') return v.What = TraceValue::Kind::Text, Text(v.Text);
    for (const bool flag : {true, false}) {
      const std::string word = flag ? "true" : "false";
      if (s_.compare(at_, word.size(), word) != 0) continue;
      at_ += word.size();
      v.What = TraceValue::Kind::Flag;
      v.Flag = flag;
      return true;
    }
    // c_str is null-terminated, so strtod stops at the end of the line; when no number is there,
    // end equals begin and the value fails.
    const char* begin = s_.c_str() + at_;
    char* end = nullptr;
    v.What = TraceValue::Kind::Number;
    v.Number = std::strtod(begin, &end);
    at_ += static_cast<size_t>(end - begin);
    return end != begin;
  }
  // Only spaces and tabs count as blanks.
  bool AtEnd() {
    Blanks();
    return at_ == s_.size();
  }
  // The object's names in their order, as Value read them last.
  std::vector<std::string> Names;

 private:
  void Blanks() {
    while (at_ < s_.size() && (s_[at_] == ' ' || s_[at_] == '\t')) ++at_;
  }
  bool Eat(char c) {
    Blanks();
    if (at_ >= s_.size() || s_[at_] != c) return false;
    ++at_;
    return true;
  }
  bool Text(std::string& out) {
    if (!Eat('"')) return false;
    for (; at_ < s_.size() && s_[at_] != '"'; ++at_) {
      if (s_[at_] != '\\') {
        out += s_[at_];
      } else if (++at_ < s_.size() && s_[at_] == 'u' && at_ + 4 < s_.size()) {
        out += static_cast<char>(std::stoi(s_.substr(at_ + 1, 4), nullptr, 16));
        at_ += 4;
      } else if (at_ < s_.size()) {
        out += s_[at_];
      }
    }
    return Eat('"');
  }
  bool List(TraceValue& v) {
    v.What = TraceValue::Kind::List;
    Eat('[');
    // Handles an empty list, which has no first value to read.
    if (Eat(']')) return true;
    do {
      v.Items.emplace_back();
      if (!Value(v.Items.back())) return false;
    } while (Eat(','));
    return Eat(']');
  }
  bool Object(TraceValue& v) {
    v.What = TraceValue::Kind::Object;
    Eat('{');
    std::vector<std::string> names;
    if (!Eat('}')) {
      do {
        std::string name;
        TraceValue member;
        if (!Text(name) || !Eat(':') || !Value(member)) return false;
        names.push_back(name);
        // With a repeated name, the later value replaces the earlier in Members, but both entries
        // stay in names.
        v.Members[name] = std::move(member);
      } while (Eat(','));
      if (!Eat('}')) return false;
    }
    // Set when an object closes, so nested objects assign first and the outermost object, closing
    // last, leaves its own key order.
    Names = std::move(names);
    return true;
  }

  const std::string& s_;
  size_t at_ = 0;
};

}  // namespace

TraceRow::TraceRow(const std::string& line) {
  TraceParser parser(line);
  TraceValue row;
  // The line must be exactly one object, followed only by blanks.
  if (!parser.Value(row) || !parser.AtEnd() || row.What != TraceValue::Kind::Object) {
    ADD_FAILURE() << "not a trace line: " << line;
    return;
  }
  // On failure Names and Fields stay empty, so Has is false for every name.
  Names = parser.Names;
  Fields = std::move(row.Members);
}

int64_t TraceRow::Int(const std::string& name) const {
  auto it = Fields.find(name);
  if (it == Fields.end() || it->second.What != TraceValue::Kind::Number) {
    ADD_FAILURE() << "no number " << name << " in the trace line";
    // INT64_MIN marks the failure; a number with a fraction is truncated toward zero.
    return INT64_MIN;
  }
  return static_cast<int64_t>(it->second.Number);
}

bool TraceRow::Flag(const std::string& name) const {
  auto it = Fields.find(name);
  if (it == Fields.end() || it->second.What != TraceValue::Kind::Flag) {
    ADD_FAILURE() << "no flag " << name << " in the trace line";
    return false;
  }
  return it->second.Flag;
}

const std::string& TraceRow::Text(const std::string& name) const {
  // A static empty string keeps the returned reference valid after a failure.
  static const std::string none;
  auto it = Fields.find(name);
  if (it == Fields.end() || it->second.What != TraceValue::Kind::Text) {
    ADD_FAILURE() << "no text " << name << " in the trace line";
    return none;
  }
  return it->second.Text;
}

const std::vector<TraceValue>& TraceRow::List(const std::string& name) const {
  static const std::vector<TraceValue> none;
  auto it = Fields.find(name);
  if (it == Fields.end() || it->second.What != TraceValue::Kind::List) {
    ADD_FAILURE() << "no list " << name << " in the trace line";
    return none;
  }
  return it->second.Items;
}

// Without the pass number, rows from different passes compare equal when they left the same state.
std::map<std::string, TraceValue> TraceRow::State() const {
  std::map<std::string, TraceValue> state = Fields;
  state.erase("pass");
  return state;
}

void PrintTo(const TraceValue& v, std::ostream* out) {
  switch (v.What) {
    case TraceValue::Kind::Number:
      *out << v.Number;
      break;
    case TraceValue::Kind::Flag:
      *out << (v.Flag ? "true" : "false");
      break;
    case TraceValue::Kind::Text:
      *out << '"' << v.Text << '"';
      break;
    case TraceValue::Kind::List:
      *out << '[';
      for (size_t i = 0; i < v.Items.size(); ++i) {
        if (i) *out << ',';
        PrintTo(v.Items[i], out);
      }
      *out << ']';
      break;
    case TraceValue::Kind::Object:
      *out << '{';
      // Members print in the map's sorted key order, not in the line's order.
      for (auto it = v.Members.begin(); it != v.Members.end(); ++it) {
        if (it != v.Members.begin()) *out << ',';
        *out << '"' << it->first << "\":";
        PrintTo(it->second, out);
      }
      *out << '}';
      break;
  }
}

void PrintTo(const TraceRow& row, std::ostream* out) {
  TraceValue v;
  v.What = TraceValue::Kind::Object;
  // Names is not printed; only the fields are.
  v.Members = row.Fields;
  PrintTo(v, out);
}

std::vector<TraceRow> ReadTrace(const std::string& path) {
  std::vector<TraceRow> rows;
  // A blank line in the file becomes a row that fails the test.
  for (const std::string& line : Lines(ReadFile(path))) rows.emplace_back(line);
  return rows;
}

namespace {

// A field of /proc/self/status in bytes ("VmRSS:  1234 kB"), or nothing.
std::optional<size_t> StatusBytes(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    // A prefix test; for "VmRSS:  1234 kB", strtoull skips the spaces and gives 1234, and 1234 *
    // 1024 = 1263616 bytes.
    if (line.rfind(field + ":", 0) == 0) {
      return static_cast<size_t>(std::strtoull(line.c_str() + field.size() + 1, nullptr, 10)) *
             1024;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<size_t> PeakGrowth(const std::function<void()>& work) {
#ifdef __SANITIZE_ADDRESS__
  // The sanitizer keeps freed blocks in quarantine and pads every block:
  // what is resident then says nothing of what the code itself holds.
  work();
  return std::nullopt;
#endif
  {
    // "5" sets the peak back to what is resident now.
    std::ofstream reset("/proc/self/clear_refs");
    // When the file cannot be opened or written, for example outside Linux, the peak cannot be
    // reset and nothing is returned.
    if (!(reset << "5" << std::flush)) return std::nullopt;
  }
  const std::optional<size_t> before = StatusBytes("VmRSS");
  if (!before) return std::nullopt;
  work();
  const std::optional<size_t> peak = StatusBytes("VmHWM");
  if (!peak) return std::nullopt;
  // The difference is clamped at 0; for example, 50 MB resident before and an 80 MB peak give 30
  // MB.
  return *peak > *before ? *peak - *before : 0;
}

}  // namespace hop::test
