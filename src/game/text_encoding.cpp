#include "game/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "core/utf8.h"

namespace hop {

namespace {

class Iconv {
 public:
  Iconv() : cd_(iconv_open("UTF-8", "CP932")) {
    // The browser's C library has no code page 932 but Shift_JIS, which
    // lacks only its NEC and IBM rows (read as undecodable bytes there).
    if (cd_ == reinterpret_cast<iconv_t>(-1)) cd_ = iconv_open("UTF-8", "SHIFT_JIS");
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::runtime_error("code page 932 is not available");
  }
  ~Iconv() { iconv_close(cd_); }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  iconv_t Get() const { return cd_; }

 private:
  iconv_t cd_;
};

}  // namespace

std::string DecodeGameText(const std::string& bytes) {
  if (IsValidUtf8(bytes)) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
    return bytes;
  }
  Iconv conv;
  std::string out;
  out.reserve(bytes.size() * 3 / 2 + 16);
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    size_t r = iconv(conv.Get(), &in, &inLeft, &dst, &dstLeft);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) continue;
      // An undecodable byte (or a lead byte cut off at the end): one
      // replacement character, then go on with the next byte.
      out += "\xEF\xBF\xBD";
      ++in;
      --inLeft;
      iconv(conv.Get(), nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

}  // namespace hop
