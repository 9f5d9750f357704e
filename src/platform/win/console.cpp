// The programs' text on Windows: UTF-16 to a console, UTF-8 bytes to files
// and pipes, and a windowed program's text to the console it was started
// from.
#include "platform/console.h"

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "core/utf8.h"
#include "platform/win/utf.h"

namespace hop {

namespace {

bool Usable(HANDLE h) {
  return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// A windowed program started from a command prompt borrows that console
// for its output and errors that have nowhere else to go. False when it
// was started otherwise (from Explorer, a shortcut).
bool AttachParentConsole() {
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return false;
  HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return false;
  // Ctrl+C typed at that prompt later is the prompt's, not the game's.
  SetConsoleCtrlHandler(nullptr, TRUE);
  for (DWORD which : {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
    if (!Usable(GetStdHandle(which))) SetStdHandle(which, out);
  }
  return true;
}

class ConsoleBuffer : public std::streambuf {
 public:
  ConsoleBuffer(DWORD which, bool windowed) : which_(which), windowed_(windowed) {}
  ~ConsoleBuffer() override { Flush(true); }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    if (pending_.back() == '\n' || pending_.size() >= Chunk) Flush(false);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    pending_.append(s, static_cast<size_t>(n));
    if (pending_.find('\n') != std::string::npos || pending_.size() >= Chunk) Flush(false);
    return n;
  }
  int sync() override {
    Flush(false);
    return 0;
  }

 private:
  static constexpr size_t Chunk = 4096;

  void Flush(bool all) {
    if (pending_.empty()) return;
    HANDLE h = GetStdHandle(which_);
    if (!Usable(h) && windowed_ && !attachTried_) {
      attachTried_ = true;
      if (AttachParentConsole()) h = GetStdHandle(which_);
    }
    if (!Usable(h)) {
      pending_.clear();  // nowhere to go, as for any windowed program
      return;
    }
    DWORD mode = 0;
    if (!GetConsoleMode(h, &mode)) {
      WriteAll(h, pending_);
      pending_.clear();
      return;
    }
    const size_t whole = all ? pending_.size() : WholeCharsLength(pending_);
    const std::wstring wide = WideFromUtf8(pending_.substr(0, whole));
    pending_.erase(0, whole);
    for (size_t at = 0; at < wide.size();) {
      DWORD written = 0;
      const auto part = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 8192));
      if (!WriteConsoleW(h, wide.data() + at, part, &written, nullptr) || written == 0) break;
      at += written;
    }
  }

  static void WriteAll(HANDLE h, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
      DWORD written = 0;
      const auto part = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1 << 20));
      if (!WriteFile(h, bytes.data() + at, part, &written, nullptr) || written == 0) break;
      at += written;
    }
  }

  DWORD which_;
  bool windowed_;
  bool attachTried_ = false;
  std::string pending_;
};

}  // namespace

struct ConsoleText::Impl {
  explicit Impl(bool windowed)
      : out(STD_OUTPUT_HANDLE, windowed), err(STD_ERROR_HANDLE, windowed) {}
  ConsoleBuffer out;
  ConsoleBuffer err;
  std::streambuf* oldOut = nullptr;
  std::streambuf* oldErr = nullptr;
};

ConsoleText::ConsoleText(bool windowed) : impl_(std::make_unique<Impl>(windowed)) {
  std::cout.flush();
  std::cerr.flush();
  impl_->oldOut = std::cout.rdbuf(&impl_->out);
  impl_->oldErr = std::cerr.rdbuf(&impl_->err);
}

ConsoleText::~ConsoleText() {
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(impl_->oldOut);
  std::cerr.rdbuf(impl_->oldErr);
}

void ShowProgramText(const std::string& title, const std::string& text) {
  if (Usable(GetStdHandle(STD_OUTPUT_HANDLE)) || AttachParentConsole()) {
    std::cout << text << std::flush;
    return;
  }
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(title).c_str(),
              MB_OK | MB_ICONINFORMATION);
}

}  // namespace hop
