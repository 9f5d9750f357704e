#include "replay/kept_states.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "core/limits.h"
#include "core/paths.h"
#include "platform/files.h"

namespace hop {

struct KeptState::Shared {
  std::vector<int16_t> Map;
  std::vector<int16_t> SheetCells;
  std::vector<Colour> Tiles;
  std::vector<Colour> Backdrop;
  std::unordered_map<std::string, std::string> Translations;

  bool Holds(const ProgramState& s) const {
    return Map == s.Game.Map && SheetCells == s.Gfx.Level.SheetCells &&
           Tiles == s.Gfx.TileSheet.Px && Backdrop == s.Gfx.BackdropStrip.Px &&
           Translations == s.Translations;
  }
  size_t Bytes() const {
    size_t n = sizeof(Shared) + Map.capacity() * sizeof(int16_t) +
               SheetCells.capacity() * sizeof(int16_t) + Tiles.capacity() * sizeof(Colour) +
               Backdrop.capacity() * sizeof(Colour);
    for (const auto& [from, to] : Translations) n += 64 + from.capacity() + to.capacity();
    return n;
  }
};

namespace {

size_t SurfaceBytes(const Surface& s) { return s.Px.capacity() * sizeof(Colour); }

// A copy's own bytes: the record, its pictures and its texts.
size_t OwnBytes(const KeptState& k) {
  const ProgramState& s = k.State;
  size_t n = sizeof(KeptState) + k.SaveBytes.capacity() + SurfaceBytes(s.Gfx.ScreenBuffer) +
             SurfaceBytes(s.Comfort.FrozenFrame) + SurfaceBytes(s.Library.FrozenFrame);
  for (const Surface& t : s.Library.Thumbnails) n += sizeof(Surface) + SurfaceBytes(t);
  for (const LibraryEntry& e : s.Library.Games) {
    n += sizeof(LibraryEntry) + e.Path.capacity() + e.Title.capacity() + e.Sha256.capacity();
  }
  for (const TaggedValue& v : s.Save.Fields) n += v.Text.capacity();
  for (const std::string* t :
       {&s.Game.GamePath,       &s.Game.GameDir,          &s.Game.GameTitle,
        &s.Game.GameNote,       &s.Game.TileSheetFile,    &s.Game.JumpSoundFile,
        &s.Game.EnemySoundFile, &s.Game.ClearSoundFile,   &s.Game.GameOverSoundFile,
        &s.Game.BgmFile,        &s.Game.SelectSoundFile,  &s.Game.AcceptSoundFile,
        &s.Shell.ProgramDir,    &s.Shell.LastStepFailure, &s.Shell.Places.Data,
        &s.Shell.Places.Games,  &s.Shell.Places.Config,   &s.Shell.Places.Saves,
        &s.Shell.Places.Lock,   &s.Config.DefaultGame,    &s.Comfort.WaitingGame,
        &s.Library.Current,     &s.Library.WatchRequest}) {
    n += t->capacity();
  }
  return n + s.Library.Missing.capacity() / 8;
}

// The copy without what it shares: those parts are left empty in it.
void TakeShared(KeptState& k, const std::shared_ptr<const KeptState::Shared>& last) {
  ProgramState& s = k.State;
  if (last && last->Holds(s)) {
    k.Large = last;
  } else {
    auto shared = std::make_shared<KeptState::Shared>();
    shared->Map = s.Game.Map;
    shared->SheetCells = s.Gfx.Level.SheetCells;
    shared->Tiles = s.Gfx.TileSheet.Px;
    shared->Backdrop = s.Gfx.BackdropStrip.Px;
    shared->Translations = s.Translations;
    k.Large = std::move(shared);
  }
  std::vector<int16_t>().swap(s.Game.Map);
  std::vector<int16_t>().swap(s.Gfx.Level.SheetCells);
  std::vector<Colour>().swap(s.Gfx.TileSheet.Px);
  std::vector<Colour>().swap(s.Gfx.BackdropStrip.Px);
  std::unordered_map<std::string, std::string>().swap(s.Translations);
}

}  // namespace

KeptStates::KeptStates(size_t bound, int64_t firstPeriod)
    : bound_(bound), period_(std::max<int64_t>(1, firstPeriod)) {}

bool KeptStates::Due(int64_t pass) const {
  if (pass % period_ != 0) return false;
  return kept_.empty() || kept_.back().Pass < pass;
}

void KeptStates::Keep(int64_t pass, const Program& p, const RunKeys& keys,
                      const std::string& saveFile) {
  if (!Due(pass)) return;
  KeptState k{pass, static_cast<const ProgramState&>(p), nullptr, keys, false, {}};
  TakeShared(k, kept_.empty() ? nullptr : kept_.back().Large);
  k.HasSave = !saveFile.empty() && ReadFileUpTo(saveFile, MaxSaveFileBytes, k.SaveBytes);
  kept_.push_back(std::move(k));
  bytes_ = Measure();
  if (bytes_ > bound_) Thin();
}

void KeptStates::Thin() {
  while (bytes_ > bound_ && kept_.size() > 1) {
    period_ *= 2;
    std::erase_if(kept_, [&](const KeptState& k) { return k.Pass % period_ != 0; });
    bytes_ = Measure();
  }
}

size_t KeptStates::Measure() const {
  size_t n = kept_.capacity() * sizeof(KeptState);
  std::set<const KeptState::Shared*> counted;
  for (const KeptState& k : kept_) {
    n += OwnBytes(k) - sizeof(KeptState);
    if (k.Large && counted.insert(k.Large.get()).second) n += k.Large->Bytes();
  }
  return n;
}

const KeptState* KeptStates::Nearest(int64_t pass) const {
  auto after = std::upper_bound(kept_.begin(), kept_.end(), pass,
                                [](int64_t p, const KeptState& k) { return p < k.Pass; });
  return after == kept_.begin() ? nullptr : &*(after - 1);
}

void KeptStates::Restore(const KeptState& kept, Program& p, RunKeys& keys) {
  ProgramState& s = p;
  s = kept.State;
  if (kept.Large) {
    s.Game.Map = kept.Large->Map;
    s.Gfx.Level.SheetCells = kept.Large->SheetCells;
    s.Gfx.TileSheet.Px = kept.Large->Tiles;
    s.Gfx.BackdropStrip.Px = kept.Large->Backdrop;
    s.Translations = kept.Large->Translations;
  }
  keys = kept.Keys;
}

void KeptStates::RestoreSaveFile(const KeptState& kept, const std::string& saveFile) {
  if (saveFile.empty()) return;
  // The save file as it stood at that pass: a run that saves after it
  // loaded reads the older one again.
  std::string now;
  const bool exists = ReadFileUpTo(saveFile, MaxSaveFileBytes, now);
  if (kept.HasSave && (!exists || now != kept.SaveBytes)) {
    ReplaceFileAtomically(saveFile, kept.SaveBytes);
  } else if (!kept.HasSave && exists) {
    std::error_code ec;
    std::filesystem::remove(PathOf(saveFile), ec);
  }
}

}  // namespace hop
