// A terminal takes the program's UTF-8 as it is.
#include "platform/console.h"

#include <iostream>

namespace hop {

struct ConsoleText::Impl {};

ConsoleText::ConsoleText(bool) {}

ConsoleText::~ConsoleText() = default;

void ShowProgramText(const std::string&, const std::string& text) {
  std::cout << text << std::flush;
}

}  // namespace hop
