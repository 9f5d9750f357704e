#include "platform/font_file.h"

#include <fontconfig/fontconfig.h>

#include <string>

namespace hop {

namespace {

// A face is good enough only if it has these: kana, a kanji of the dialog
// title, and the full-width colon of the loader's message.
bool CoversJapanese(FcPattern* font) {
  FcCharSet* set = nullptr;
  if (FcPatternGetCharSet(font, FC_CHARSET, 0, &set) != FcResultMatch || !set) return false;
  for (FcChar32 c : {0x3042u, 0x30B2u, 0x958Bu, 0xFF1Au}) {
    if (!FcCharSetHasChar(set, c)) return false;
  }
  return true;
}

std::string MatchFont(const char* pattern) {
  std::string result;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return result;
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res = FcResultNoMatch;
  FcPattern* font = FcFontMatch(nullptr, pat, &res);
  if (font) {
    FcChar8* file = nullptr;
    if (CoversJapanese(font) && FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
      result = reinterpret_cast<const char*>(file);
    }
    FcPatternDestroy(font);
  }
  FcPatternDestroy(pat);
  return result;
}

}  // namespace

std::string FindJapaneseFont() {
  if (!FcInit()) return {};
  // The proportional VL PGothic first: the menus were laid out for a
  // proportional Japanese UI face, and fixed-pitch Latin text runs past the
  // screen's right edge ("JumpKey  : Return Main").
  for (const char* pattern : {"VL PGothic", "VL Gothic", ":lang=ja"}) {
    std::string file = MatchFont(pattern);
    if (!file.empty()) return file;
  }
  return {};
}

}  // namespace hop
