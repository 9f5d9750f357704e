// The font file on Windows: the VL PGothic file shipped in the program's
// fonts folder, the same file the Linux build finds through fontconfig.
#include "platform/font_file.h"

#include <filesystem>
#include <string>

#include "platform/instance.h"
#include "platform/win/utf.h"

namespace hop {

std::string FindJapaneseFont() {
  std::filesystem::path dir = std::filesystem::path(WideFromUtf8(ProgramFolder())) / L"fonts";
  for (const wchar_t* name : {L"VL-PGothic-Regular.ttf", L"VL-Gothic-Regular.ttf"}) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(dir / name, ec))
      return Utf8FromWide((dir / name).wstring());
  }
  return {};
}

}  // namespace hop
