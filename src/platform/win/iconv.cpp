#include <iconv.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

namespace {

// The one conversion there is; its handle only has to differ from -1.
char cp932ToUtf8;

size_t Fail(int error) {
  errno = error;
  return static_cast<size_t>(-1);
}

}  // namespace

iconv_t iconv_open(const char* toCode, const char* fromCode) {
  if (std::strcmp(toCode, "UTF-8") != 0 || std::strcmp(fromCode, "CP932") != 0) {
    errno = EINVAL;
    return reinterpret_cast<iconv_t>(-1);
  }
  return &cp932ToUtf8;
}

int iconv_close(iconv_t) { return 0; }

// Converts character by character, so that an undecodable byte stops the
// conversion right before it (EILSEQ), a lead byte cut off at the end stops
// it with EINVAL, and a full output buffer with E2BIG, as iconv does.
size_t iconv(iconv_t, char** in, size_t* inLeft, char** out, size_t* outLeft) {
  if (!in || !*in) return 0;  // no shift state to reset
  while (*inLeft > 0) {
    const unsigned char lead = static_cast<unsigned char>(**in);
    const size_t length = IsDBCSLeadByteEx(932, lead) ? 2 : 1;
    if (length > *inLeft) return Fail(EINVAL);
    wchar_t wide[2];
    int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, *in, static_cast<int>(length), wide, 2);
    if (n != 1) return Fail(EILSEQ);
    char utf8[4];
    int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, sizeof utf8, nullptr, nullptr);
    if (bytes <= 0) return Fail(EILSEQ);
    if (static_cast<size_t>(bytes) > *outLeft) return Fail(E2BIG);
    std::memcpy(*out, utf8, static_cast<size_t>(bytes));
    *out += bytes;
    *outLeft -= static_cast<size_t>(bytes);
    *in += length;
    *inLeft -= length;
  }
  return 0;
}
