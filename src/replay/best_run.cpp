#include "replay/best_run.h"

#include <exception>

#include "platform/files.h"
#include "services/layout.h"
#include "shell/settings.h"

namespace hop {

std::string BestRunPath(const Program& p, const std::string& sha256) {
  return LibraryFolder(p) + "/" + sha256 + ".replay";
}

bool WriteBestRun(const Program& p, const KeptRound& round) {
  const LibraryEntry* game = nullptr;
  for (const LibraryEntry& e : p.Library.Games) {
    if (e.Path == p.Library.Current) game = &e;
  }
  if (!game || p.Library.Refused) return false;
  ReplayData r;
  r.Version = 2;
  r.GamePath = game->Path;
  r.GameSha256 = game->Sha256;
  r.Round = round.Start;
  r.SpeedPercent = round.SpeedPercent;
  r.HasSettings = true;
  // The record as the settings file holds it, without its line end; the
  // bindings are those of the whole round (a round that changed them is
  // not kept).
  r.SettingsRecord = SettingsRecord(p.Config);
  while (!r.SettingsRecord.empty() &&
         (r.SettingsRecord.back() == '\n' || r.SettingsRecord.back() == '\r')) {
    r.SettingsRecord.pop_back();
  }
  r.EventLines = round.EventLines;
  for (const auto& [pass, digest] : round.Checks) r.Checks.push_back({pass, digest});
  r.End = round.Passes;
  try {
    PrepareFolder(p, LibraryFolder(p));
    ReplaceFileAtomically(BestRunPath(p, game->Sha256), ReplayText(r));
  } catch (const std::exception&) {
    return false;  // the record stands; its run is not kept this time
  }
  return true;
}

}  // namespace hop
