#include "replay/round_start.h"

#include <filesystem>

#include "core/paths.h"
#include "platform/files.h"
#include "play/save_file.h"

namespace hop {

namespace {

// The save file of the playback folder, never one outside it: the folder
// links the player's saves, and a link must be replaced, not written through.
bool PlaceSave(Program& p, const ReplayRoundStart& start, std::string& error) {
  const std::string path = SaveFilePath(p);
  const std::string inside = p.Shell.ProgramDir + "/system/";
  if (p.Shell.Places.Installed || path.rfind(inside, 0) != 0) {
    if (!start.HasSave) return true;
    return error = "the replay's save has no place in the playback folder", false;
  }
  std::error_code ec;
  std::filesystem::remove(PathOf(path), ec);  // the link to the player's own save
  if (ec) return error = "cannot replace " + path + ": " + ec.message(), false;
  if (!start.HasSave) return true;
  try {
    ReplaceFileAtomically(path, start.Save);
  } catch (const std::exception& e) {
    return error = std::string("cannot write the replay's save: ") + e.what(), false;
  }
  return true;
}

}  // namespace

bool BeginReplayRound(Program& p, const ReplayData& replay, std::string& error) {
  const ReplayRoundStart& start = replay.Round;
  if (start.HasSave) {
    if (p.Shell.GameLoaded != 1) return error = "the replay's game did not load", false;
    // The check reads into the save record; the round's own resume reads it again.
    const SaveRecord kept = p.Save;
    const bool passed = CheckSaveBytes(p, start.Save);
    p.Save = kept;
    if (!passed) return error = "the replay's save does not pass the save file's check", false;
  }
  if (!PlaceSave(p, start, error)) return false;
  p.Shell.Random.Restore(start.Seed, start.Draws);
  p.Shell.FrameCount = start.Frame;
  p.Shell.Mode = start.Mode;
  p.Shell.MenuCursor = start.Cursor;
  p.End = start.End;
  p.KeyGate.fill(0);
  for (const auto& [key, value] : start.Gates) p.KeyGate[static_cast<size_t>(key)] = value;
  return true;
}

}  // namespace hop
