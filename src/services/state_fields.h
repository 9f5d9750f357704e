// The program state that traces show and replays check, as one typed list
// of fields: the runner's trace line and the replay digest are both built
// from it, so the two cannot drift apart.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/program.h"

namespace hop {

// The version of the digests this program makes and checks. A digested
// field added, removed or changed, or another hash, makes a new version:
// replays then name the version their digests were made by, and a run of
// another version is reported as such, never as one that left its course.
constexpr int StateDigestVersion = 1;

struct StateField {
  const char* Name;
  const char* Group;  // fields of one group are hashed together in the digest
  // Appends the field's value as JSON text.
  void (*Write)(const ProgramState& p, int32_t frameSeen, std::string& out);
  // False: shown in the trace only. A field added so leaves the digests,
  // and every replay and best run already kept, as they were.
  bool Digested = true;
};

// Every field, in trace order; a group's fields stand together.
std::span<const StateField> StateFields();

// One trace line (a JSON object) for the state after a pass.
std::string TraceLine(const ProgramState& p, int64_t pass, int32_t frameSeen);

// Digest of the state after a pass (every field but the pass number), in
// groups so that a mismatch can name what differs: one hex hash per group,
// joined by '-'.
std::string StateDigest(const ProgramState& p, int32_t frameSeen);
// The same over another list of fields (tests try lists of their own).
std::string StateDigestOf(std::span<const StateField> fields, const ProgramState& p,
                          int32_t frameSeen);
// The groups whose hashes differ between two digests, named with their
// digested fields, e.g. "player (PlayerX PlayerY ...)".
std::vector<std::string> DigestDifferences(const std::string& expected, const std::string& actual);

// Hex digest of a surface's pixels.
std::string SurfaceDigest(const Surface& s);

}  // namespace hop
