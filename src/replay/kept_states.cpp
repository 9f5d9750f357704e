/*
 * Keeps copies of the program's state, with its run keys and save file bytes, at passes that are
 * multiples of a period, in pass order. Keep adds a copy when Due allows it and measures every
 * copy again. When the total passes the bound, Thin doubles the period and drops the copies off
 * it, until the total fits or one copy is left. A seek asks Nearest for the latest copy at or
 * before its pass, then puts it back with Restore and RestoreSaveFile.
 */
#include "replay/kept_states.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/limits.h"
#include "core/paths.h"
#include "platform/files.h"

namespace hop {

namespace {

// Capacity, not size: pixels reserved but unused are held by the copy all the same.
size_t SurfaceBytes(const Surface& s) { return s.Px.capacity() * sizeof(Colour); }

}  // namespace

size_t KeptStates::OwnBytes(const KeptState& k) {
  const ProgramState& s = k.State;
  size_t n = sizeof(KeptState) + k.SaveBytes.capacity() + SurfaceBytes(s.Gfx.ScreenBuffer) +
             SurfaceBytes(s.SettingsView.Screen.FrozenFrame) +
             SurfaceBytes(s.LibraryView.Screen.FrozenFrame);
  // Each thumbnail counts its Surface record as well as its pixels; the copy owns both.
  for (const Surface& t : s.LibraryView.Thumbnails) n += sizeof(Surface) + SurfaceBytes(t);
  for (const LibraryEntry& e : s.Library.Games) {
    n += sizeof(LibraryEntry) + e.Path.capacity() + e.Title.capacity() + e.Sha256.capacity();
  }
  for (const TaggedValue& v : s.Save.Fields) n += v.Text.capacity();
  for (const std::string* t : {&s.Game.GamePath,           &s.Game.GameDir,
                               &s.Game.GameTitle,          &s.Game.GameNote,
                               &s.Game.TileSheetFile,      &s.Game.JumpSoundFile,
                               &s.Game.EnemySoundFile,     &s.Game.ClearSoundFile,
                               &s.Game.GameOverSoundFile,  &s.Game.BgmFile,
                               &s.Game.SelectSoundFile,    &s.Game.AcceptSoundFile,
                               &s.Shell.ProgramDir,        &s.Shell.LastStepFailure,
                               &s.Shell.Places.Data,       &s.Shell.Places.Games,
                               &s.Shell.Places.Config,     &s.Shell.Places.Saves,
                               &s.Shell.Places.Lock,       &s.Config.DefaultGame,
                               &s.Comfort.WaitingGame,     &s.Library.Current,
                               &s.LibraryView.WatchRequest}) {
    n += t->capacity();
  }
  return n + s.LibraryView.Missing.capacity() / 8;
}

// A firstPeriod of 0 or less becomes 1, so the modulo in Due never divides by zero.
KeptStates::KeptStates(size_t bound, int64_t firstPeriod)
    : bound_(bound), period_(std::max<int64_t>(1, firstPeriod)) {}

// With period 200, pass 400 is due when the last copy is at 200; a seek that plays pass 400 again
// finds it kept and adds no duplicate. Pass 0 is due on an empty list, since 0 is a multiple of
// every period.
bool KeptStates::Due(int64_t pass) const {
  if (pass % period_ != 0) return false;
  return kept_.empty() || kept_.back().Pass < pass;
}

void KeptStates::Keep(int64_t pass, const Program& p, const RunKeys& keys,
                      const std::string& saveFile) {
  if (!Due(pass)) return;
  // The cast takes only the ProgramState part of the program into the copy.
  KeptState k{pass, static_cast<const ProgramState&>(p), keys, false, {}};
  // HasSave stays false when the round has no save file name or reading it fails.
  k.HasSave = !saveFile.empty() && ReadFileUpTo(saveFile, MaxSaveFileBytes, k.SaveBytes);
  kept_.push_back(std::move(k));
  // Measured whole again, as push_back may have grown the vector's capacity.
  bytes_ = Measure();
  if (bytes_ > bound_) Thin();
}

void KeptStates::Thin() {
  // With period 200 and copies at 0, 200, 400 and 600, one turn leaves 0 and 400 at period 400.
  // Pass 0 stays through every turn; a single copy over the bound is kept.
  while (bytes_ > bound_ && kept_.size() > 1) {
    period_ *= 2;
    std::erase_if(kept_, [&](const KeptState& k) { return k.Pass % period_ != 0; });
    bytes_ = Measure();
  }
}

size_t KeptStates::Measure() const {
  // The vector's slots are counted once here, so each copy's own record is taken off what OwnBytes
  // gives.
  size_t n = kept_.capacity() * sizeof(KeptState);
  for (const KeptState& k : kept_) n += OwnBytes(k) - sizeof(KeptState);
  return n;
}

const KeptState* KeptStates::Nearest(int64_t pass) const {
  // upper_bound finds the first copy after `pass`, which needs kept_ in pass order: with copies at
  // 0, 400 and 800, pass 500 lands on 800 and the one before it, 400, is returned.
  auto after = std::upper_bound(kept_.begin(), kept_.end(), pass,
                                [](int64_t p, const KeptState& k) { return p < k.Pass; });
  return after == kept_.begin() ? nullptr : &*(after - 1);
}

void KeptStates::Restore(const KeptState& kept, Program& p, RunKeys& keys) {
  // Only the ProgramState part is assigned; the rest of the Program stays as it is.
  static_cast<ProgramState&>(p) = kept.State;
  keys = kept.Keys;
}

void KeptStates::RestoreSaveFile(const KeptState& kept, const std::string& saveFile) {
  if (saveFile.empty()) return;
  // The save file as it stood at that pass: a run that saves after it
  // loaded reads the older one again.
  std::string now;
  const bool exists = ReadFileUpTo(saveFile, MaxSaveFileBytes, now);
  // The file is rewritten only when it differs from the copy, and removed when the copy had none;
  // a failed removal is ignored.
  if (kept.HasSave && (!exists || now != kept.SaveBytes)) {
    ReplaceFileAtomically(saveFile, kept.SaveBytes);
  } else if (!kept.HasSave && exists) {
    std::error_code ec;
    std::filesystem::remove(PathOf(saveFile), ec);
  }
}

}  // namespace hop
