// The studio's module for the browser: the loader's check, the playtester
// and the runner's picture of a pass, on the headless program, for the page's
// worker (web/studio-worker.js). The worker writes the game's files into
// the module's file system, makes their folder the current one and calls
// these with the game's path as the game names it; each answers one JSON
// object (malloc'd; the worker frees it). They are plain C functions: the
// build exports them by name (EXPORTED_FUNCTIONS in cmake/web-studio.cmake).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/escape_text.h"
#include "core/program.h"
#include "game/loader.h"
#include "platform/headless/headless_platform.h"
#include "platform/web/studio_worker.h"
#include "services/layout.h"
#include "services/messages.h"
#include "shell/program_setup.h"
#include "sim/sim.h"
#include "solve/command.h"
#include "solve/json_report.h"
#include "solve/solver.h"

namespace {

// The program folder: the catalogues, the font and the built-in sounds are
// packed under it.
constexpr const char* ProgramDir = "/hopscape";
// What the module writes for the worker to read: the map, the preview.
constexpr const char* MapFile = "/studio/map.png";
constexpr const char* PreviewFile = "/studio/preview.png";

char* Answer(const std::string& json) {
  char* out = static_cast<char*>(std::malloc(json.size() + 1));
  if (out) std::memcpy(out, json.c_str(), json.size() + 1);
  return out;
}

// The language of the messages, as the page's player is told it: through
// the environment the program reads at its start.
void UseLanguageOf(const char* lang) {
  setenv("LANGUAGE", std::strcmp(lang, "ja") == 0 ? "ja" : "en", 1);
}

std::string Quoted(const std::string& s) {
  std::string out;
  hop::AppendJsonString(out, s);
  return out;
}

const char* OutcomeWord(hop::SolveOutcome o) {
  switch (o) {
    case hop::SolveOutcome::Cleared:
      return "clear";
    case hop::SolveOutcome::Impossible:
      return "impossible";
    case hop::SolveOutcome::BudgetSpent:
      return "budget";
    default:
      return "load-failed";
  }
}

}  // namespace

// {"ok": true, "failure": null}, or the loader's failure as the player's
// message box shows it: {"ok": false, "failure": {"number", "text", "line",
// "item", "field", "row", "col", "file"}} (file: as the message shows it).
extern "C" char* studio_check(const char* game, const char* lang) {
  UseLanguageOf(lang);
  hop::HeadlessPlatform platform;
  hop::Program p(platform);
  hop::ProgramSetup setup;
  setup.ProgramDir = ProgramDir;
  hop::SetUpProgram(p, setup);
  const std::optional<hop::LoadReport> failed = hop::TryLoadGame(p, game);
  if (!failed) return Answer("{\"ok\":true,\"failure\":null}");
  const hop::LoadPlace& at = failed->Place;
  return Answer("{\"ok\":false,\"failure\":{\"number\":" + std::to_string(failed->Number) +
                ",\"text\":" + Quoted(failed->Text) + ",\"line\":" + std::to_string(at.Line) +
                ",\"item\":" + std::to_string(at.Item) + ",\"field\":" + Quoted(at.Field) +
                ",\"row\":" + std::to_string(at.Row) + ",\"col\":" + std::to_string(at.Col) +
                ",\"file\":" + Quoted(at.File) + "}}");
}

// The playtester as `hopscape-solve --json --map` runs it, the search for a
// clear and the proof taking turns on this one thread: {"outcome", "json"
// (hopscape-solve's object, no files named), "facts", "route", "replay"
// (the clear's replay text, or ""), "map" (whether MapFile was drawn)}.
extern "C" char* studio_solve(const char* game, const char* lang, double seconds, double memoryMB,
                              double seed) {
  UseLanguageOf(lang);
  hop::SolveOptions o;
  o.GamePath = game;
  o.ProgramDir = ProgramDir;
  o.Seed = static_cast<uint64_t>(seed);
  o.BudgetSeconds = seconds;
  o.MaxMemoryMB = static_cast<int64_t>(memoryMB);
  o.Measure = true;
  o.MapFile = MapFile;
  o.OneThread = true;
  const auto started = std::chrono::steady_clock::now();
  auto told = started;
  int64_t most = 0;  // a side run again from its start counts up again: never shown going back
  o.Progress = [&](int64_t states) {
    most = std::max(most, states);
    const auto now = std::chrono::steady_clock::now();
    if (now - told < std::chrono::milliseconds(250)) return;
    told = now;
    hop::TellStudioWorkerProgress(static_cast<double>(most),
                                  std::chrono::duration<double>(now - started).count());
  };
  std::remove(MapFile);
  const hop::SolveResult r = hop::Solve(o);
  const int status = hop::ExitStatusOf(r.Outcome);
  const bool cleared = r.Outcome == hop::SolveOutcome::Cleared;
  return Answer(std::string("{\"outcome\":\"") + OutcomeWord(r.Outcome) +
                "\",\"json\":" + hop::SolveJson(game, r, status, "", "") +
                ",\"facts\":" + (r.Measured ? hop::FactsJson(r.Level) : "null") +
                ",\"route\":" + hop::RouteJson(r) +
                ",\"replay\":" + Quoted(cleared ? hop::ReplayText(r.Replay) : "") +
                ",\"map\":" + (r.MapWritten ? "true" : "false") + "}");
}

// The runner's picture of pass `pass` of the game started with no keys, as
// publish-web.sh takes its preview: {"ok", "error"}; the picture in
// PreviewFile.
extern "C" char* studio_preview(const char* game, const char* lang, double pass) {
  UseLanguageOf(lang);
  std::remove(PreviewFile);
  hop::SimOptions o;
  o.ProgramDir = ProgramDir;
  o.ProgramDirGiven = true;
  o.CommandLine = game;
  o.Frames = static_cast<int64_t>(pass);
  o.Screenshots[o.Frames].push_back(PreviewFile);
  std::string error;
  const int status = hop::RunSim(o, error);
  return Answer(std::string("{\"ok\":") + (status == 0 ? "true" : "false") +
                ",\"error\":" + Quoted(error) + "}");
}
