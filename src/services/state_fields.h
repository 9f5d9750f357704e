// The program state that traces show and replays check, as one typed list
// of fields: the runner's trace line and the replay digest are both built
// from it, so the two cannot drift apart.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"

namespace hop {

struct StateField {
  const char* Name;
  const char* Group;  // fields of one group are hashed together in the digest
  // Appends the field's value as JSON text.
  void (*Write)(const ProgramState& p, int32_t frameSeen, std::string& out);
};

// One trace line (a JSON object) for the state after a pass.
std::string TraceLine(const ProgramState& p, int64_t pass, int32_t frameSeen);

// Digest of the state after a pass (every field but the pass number), in
// groups so that a mismatch can name what differs: one hex hash per group,
// joined by '-'.
std::string StateDigest(const ProgramState& p, int32_t frameSeen);
// The groups whose hashes differ between two digests, named with their
// fields, e.g. "player (PlayerX PlayerY ...)".
std::vector<std::string> DigestDifferences(const std::string& expected, const std::string& actual);

// Hex digest of a surface's pixels.
std::string SurfaceDigest(const Surface& s);

}  // namespace hop
