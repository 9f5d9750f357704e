#include "replay/best_run.h"

#include "services/layout.h"

namespace hop {

std::string BestRunPath(const Program& p, const std::string& sha256) {
  return LibraryFolder(p) + "/" + sha256 + ".replay";
}

bool WriteBestRun(const Program& p, const KeptRound& round) {
  // A replay that starts at a round needs the replay format's version 2,
  // which this build does not have yet: the round is kept in memory only.
  (void)p, (void)round;
  return false;
}

}  // namespace hop
