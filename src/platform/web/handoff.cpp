// In the browser every page is a copy of its own: there is no running copy
// to hand a game to, and none listens.
#include "platform/handoff.h"

namespace hop {

struct HandoffListener::Channel {};

std::string HandoffAddress(const std::string&) { return {}; }

HandoffListener::HandoffListener(const std::string&) {}

HandoffListener::~HandoffListener() = default;

bool HandoffListener::Listening() const { return false; }

const std::string& HandoffListener::Problem() const {
  static const std::string none;
  return none;
}

std::vector<std::string> HandoffListener::Take() { return {}; }

bool HandOver(const std::string&, const std::string&) { return false; }

std::string HandoffProblem(const std::string&) { return {}; }

}  // namespace hop
