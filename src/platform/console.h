// What the programs print for a person: help, results and errors.
#pragma once

#include <memory>
#include <string>

namespace hop {

// While it lives, text written to std::cout and std::cerr reaches a console
// readable in any language. On Windows a console is written in UTF-16,
// whatever its code page (a Japanese one is 932, not UTF-8), and a windowed
// program, which has no console of its own, writes to the console it was
// started from, when there is one. Files and pipes receive the UTF-8 bytes
// unchanged. Elsewhere nothing changes.
class ConsoleText {
 public:
  explicit ConsoleText(bool windowed = false);
  ~ConsoleText();
  ConsoleText(const ConsoleText&) = delete;
  ConsoleText& operator=(const ConsoleText&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A windowed program's --help or --version, with a ConsoleText alive: on its
// standard output when that reaches a person (the console it was started
// from, a file, a pipe), else in a message box titled `title`.
void ShowProgramText(const std::string& title, const std::string& text);

}  // namespace hop
