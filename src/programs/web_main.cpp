// hopscape in a web page: the page passes the game to open, then
// optionally a seed for the random generator (so a test can play the same
// round as the headless runner).
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/escape_text.h"
#include "core/program.h"
#include "core/whole_number.h"
#include "game/game_file.h"
#include "game/loader.h"
#include "platform/web/web_platform.h"
#include "replay/best_run.h"
#include "replay/ghost.h"
#include "replay/round_keeper.h"
#include "replay/sheltered_play.h"
#include "services/messages.h"
#include "shell/comfort.h"
#include "shell/main_loop.h"
#include "shell/program_setup.h"
#include "shell/settings.h"

namespace {

// A page is never closed the way a program is: the settings are written
// whenever they change, not only at the end, so that a reload keeps them.
// The page also learns when the settings or library screen opens or closes
// (its touch controls then press that screen's keys).
class PageObserver : public hop::FrameObserver {
 public:
  void BeforePass(hop::Program& p, int64_t pass) override {
    if (pass == 1) written_ = hop::SettingsRecord(p.Config);
  }
  void AfterPass(hop::Program& p, int64_t) override {
    std::string now = hop::SettingsRecord(p.Config);
    if (now != written_) {
      hop::WriteSettings(p);
      written_ = std::move(now);
    }
    const int screens = (p.SettingsView.Screen.Open ? 1 : 0) | (p.LibraryView.Screen.Open ? 2 : 0);
    if (screens != screens_) {
      hop::TellPageScreens(p.SettingsView.Screen.Open, p.LibraryView.Screen.Open);
      screens_ = screens;
    }
  }

 private:
  std::string written_;
  int screens_ = 0;
};

}  // namespace

// For the page: the files the game file at `path` names beside it, one a
// line (malloc'd; the page frees it). Empty when the game file cannot be
// read: opening it then shows the loader's own message.
extern "C" char* hopscape_named_files(const char* path) {
  std::string lines;
  try {
    for (const std::string& name : hop::GameNamedFiles(path)) lines += name + "\n";
  } catch (const std::exception&) {
    lines.clear();
  }
  char* out = static_cast<char*>(std::malloc(lines.size() + 1));
  if (out) std::memcpy(out, lines.c_str(), lines.size() + 1);
  return out;
}

int main(int argc, char** argv) {
  std::string error;
  std::unique_ptr<hop::Platform> platform = hop::MakeWebPlatform(error);
  if (!platform) {
    std::cerr << "hopscape: " << hop::PrintableText(error) << '\n';
    return 1;
  }
  // Every round's input is kept, so that a clear which beats the record is
  // kept as a best run, as the desktop keeps it.
  // With the ghost on (F1), a round races the best run, drawn on the
  // picture handed to the page only.
  PageObserver page;
  hop::GhostLayer ghost(*platform, false, &page);
  hop::RoundKeeper keeper(ghost, hop::WriteBestRun, &ghost);
  hop::Program program(keeper);
  // The page sets LANG to its own language; the catalogues come with it, in
  // the program folder. The library is kept in the system folder, which the
  // page keeps in the browser's storage; not for the studio's test rounds
  // (the page says so): every edit would be a game of its own there.
  const char* studioRound = std::getenv("HOPSCAPE_STUDIO_ROUND");
  hop::ProgramSetup setup;
  setup.ProgramDir = hop::WebProgramDir;
  setup.KeepLibrary = !(studioRound && std::string(studioRound) == "1");
  setup.CanWatch = setup.KeepLibrary;
  hop::SetUpProgram(program, setup);
  // "--replay RUN" first (the page's ?replay=): the run plays before the
  // program starts, in a program of its own, and a notice says how it went.
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string watchFirst;
  if (args.size() >= 2 && args[0] == "--replay") {
    watchFirst = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  hop::RunOptions options;
  if (!args.empty()) options.CommandLine = args[0];
  if (args.size() > 1) {
    std::optional<int64_t> seed = hop::ParseWholeNumber(args[1]);
    options.SeedGiven = seed.has_value();
    options.Seed = static_cast<uint64_t>(seed.value_or(1));
  }
  // The library's Watch plays a best run in the page as on the desktop.
  hop::WatchingObserver watching(*platform, &keeper);
  options.Observer = &watching;
  if (!watchFirst.empty()) {
    // The page as the player keeps it (Show keys) while the run plays.
    hop::LoadComforts(program);
    std::string detail;
    const hop::RunVerdict verdict = hop::WatchReplayIn(*platform, program, watchFirst, detail);
    if (!detail.empty()) std::cerr << "hopscape: " << hop::PrintableText(detail) << '\n';
    if (const char* text = hop::WatchNotice(verdict)) {
      platform->ShowNotice(hop::Translate(program, text));
    }
  }
  hop::Main(program, options);
  return 0;
}
