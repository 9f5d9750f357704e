// Replay files are outside input (best runs are shared): any bytes must be
// read or refused whole, never with a pass beyond the limit, the game they
// name read within the game file's limit, and a replay that is read must be
// written and read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "services/replay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  hop::ReplayData replay;
  std::string error;
  if (!hop::ParseReplay(text, replay, error)) {
    Check(!error.empty());
    return 0;
  }
  Check(replay.Version == 1 || replay.Version == 2);
  Check(replay.End >= 0 && replay.End <= hop::MaxReplayPass);
  for (const hop::ScriptEvent& e : replay.Events) {
    Check(e.Pass >= 1 && e.Pass <= hop::MaxReplayPass);
  }
  for (const hop::ReplayCheck& c : replay.Checks)
    Check(c.Pass >= 1 && c.Pass <= hop::MaxReplayPass);
  Check(replay.Round.Draws <= hop::MaxReplayDraws);
  Check(replay.Round.Save.size() <= hop::MaxReplaySaveBytes);

  // The game it names is read as a playback reads it: bounded, and never
  // waited on (a replay may name a device or a FIFO).
  std::string why;
  if (!hop::GameMatches(replay, why)) Check(!why.empty());

  const std::string written = hop::ReplayText(replay);
  hop::ReplayData again;
  Check(hop::ParseReplay(written, again, error));
  Check(hop::ReplayText(again) == written);
  return 0;
}
