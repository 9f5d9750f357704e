/*
 * Builds, writes, reads and checks the save record, a run of tagged values with one value per
 * field, each a little-endian 2-byte tag followed by its payload. WriteSaveFile fills p.Save from
 * the player and level, adds a randomly sampled map row and a check string built from that row's
 * cells and the position sum, then encodes the record and replaces the file in one step.
 * ReadAndCheckSaveFile decodes into p.Save and accepts the record only when every field carries
 * its expected tag and the title, map size and recomputed check string all match. ScrambleText
 * reports its failures in a message box and returns empty text, while decoding failures during a
 * check are caught and become false.
 */
#include "play/save_file.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "core/numbers.h"
#include "core/paths.h"
#include "core/utf8.h"
#include "platform/files.h"
#include "services/layout.h"
#include "services/messages.h"

namespace hop {

namespace {

constexpr const char* OverflowText = "オーバーフローしました。";
constexpr const char* BadCharacterText = "プロシージャの呼び出し、または引数が不正です。";

// A title becomes a file name inside the save folder; anything that could
// name another folder or a special entry is refused.
bool IsPlainFileName(const std::string& title) {
  // "." and ".." would name the save folder itself or its parent.
  if (title == "." || title == "..") return false;
  for (unsigned char c : title) {
    // Control characters and DEL are refused along with both path separators.
    if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// ---- Byte layout -------------------------------------------------------------

void PutU16(std::string& out, uint16_t v) {
  // Low byte first: 0x1234 is written as 0x34, then 0x12.
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// The tag goes out first, then a payload sized by that tag; integer payloads pass through C16, C32
// or C8 before their bits are written.
void PutValue(std::string& out, const TaggedValue& v) {
  PutU16(out, static_cast<uint16_t>(v.Tag));
  switch (v.Tag) {
    case SaveTag::Int16:
    case SaveTag::Boolean:
      PutU16(out, static_cast<uint16_t>(C16(static_cast<long long>(v.Number))));
      break;
    case SaveTag::Int32: {
      uint32_t u = static_cast<uint32_t>(C32(static_cast<long long>(v.Number)));
      for (int k = 0; k < 4; ++k) out += static_cast<char>((u >> (8 * k)) & 0xFF);
      break;
    }
    case SaveTag::Single: {
      // A Single holds the float's bit pattern, so the number is first rounded to single
      // precision.
      float f = static_cast<float>(v.Number);
      uint32_t u;
      std::memcpy(&u, &f, 4);
      for (int k = 0; k < 4; ++k) out += static_cast<char>((u >> (8 * k)) & 0xFF);
      break;
    }
    case SaveTag::Double: {
      uint64_t u;
      std::memcpy(&u, &v.Number, 8);
      for (int k = 0; k < 8; ++k) out += static_cast<char>((u >> (8 * k)) & 0xFF);
      break;
    }
    case SaveTag::String:
      // The length prefix has only 16 bits, so longer text cannot be framed.
      if (v.Text.size() > 0xFFFF) throw std::length_error("save string too long");
      PutU16(out, static_cast<uint16_t>(v.Text.size()));
      out += v.Text;
      break;
    case SaveTag::Byte:
      out += static_cast<char>(C8(static_cast<long long>(v.Number)));
      break;
    default:
      throw std::invalid_argument("unknown save tag");
  }
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : b_(bytes) {}

  // Reads n bytes low first and advances; a read past the end throws before any byte is consumed.
  // Bytes 0x34, 0x12 give 0x1234.
  uint64_t Le(int n) {
    if (pos_ + static_cast<size_t>(n) > b_.size()) throw std::runtime_error("save file too short");
    uint64_t v = 0;
    for (int k = 0; k < n; ++k) {
      v |= static_cast<uint64_t>(static_cast<unsigned char>(b_[pos_ + static_cast<size_t>(k)]))
           << (8 * k);
    }
    pos_ += static_cast<size_t>(n);
    return v;
  }

  TaggedValue Value() {
    TaggedValue v;
    v.Tag = static_cast<SaveTag>(Le(2));
    switch (v.Tag) {
      case SaveTag::Int16:
        // The cast reads 0xFFFF as -1, restoring the sign that PutU16 dropped.
        v.Number = static_cast<int16_t>(Le(2));
        break;
      case SaveTag::Boolean:
        // Any nonzero value becomes -1, the same value WriteSaveFile stores for true.
        v.Number = static_cast<int16_t>(Le(2)) != 0 ? -1 : 0;
        break;
      case SaveTag::Int32:
        v.Number = static_cast<int32_t>(Le(4));
        break;
      case SaveTag::Single: {
        uint32_t u = static_cast<uint32_t>(Le(4));
        float f;
        std::memcpy(&f, &u, 4);
        v.Number = f;
        break;
      }
      case SaveTag::Double: {
        uint64_t u = Le(8);
        std::memcpy(&v.Number, &u, 8);
        break;
      }
      case SaveTag::String: {
        size_t n = static_cast<size_t>(Le(2));
        // The length is checked before substr, so a short file throws rather than yielding
        // truncated text.
        if (pos_ + n > b_.size()) throw std::runtime_error("save file too short");
        v.Text = b_.substr(pos_, n);
        pos_ += n;
        break;
      }
      case SaveTag::Byte:
        v.Number = static_cast<double>(Le(1));
        break;
      default:
        throw std::runtime_error("unknown save tag");
    }
    return v;
  }

 private:
  // Only a reference is held, so the byte string must outlive the Reader.
  const std::string& b_;
  size_t pos_ = 0;
};

// The kind each field must carry; field 7 may be any number.
bool TagFits(int field, SaveTag tag) {
  switch (field) {
    case 0:
    case 9:
      return tag == SaveTag::String;
    case 4:
      return tag == SaveTag::Boolean;
    case 5:
      return tag == SaveTag::Byte;
    case 7:
      return tag == SaveTag::Int16 || tag == SaveTag::Int32 || tag == SaveTag::Single ||
             tag == SaveTag::Double || tag == SaveTag::Byte;
    default:
      return tag == SaveTag::Int16;
  }
}

TaggedValue Int16Value(long long v) { return {SaveTag::Int16, static_cast<double>(C16(v)), {}}; }

// The cells above 2 of the sampled row, then the position's sum, scrambled.
// Throws when the row lies outside the map.
std::string CheckString(Program& p, long long row, long long positionSum) {
  const GameDef& g = p.Game;
  // The size test keeps MapAt inside the vector for every column of the sampled row.
  if (row < 0 || row > g.MapLastRow || g.MapLastCol < 0 ||
      g.Map->size() < static_cast<size_t>(g.Rows()) * static_cast<size_t>(g.Cols())) {
    throw std::out_of_range("sampled row outside the map");
  }
  std::string text;
  for (int col = 0; col <= g.MapLastCol; ++col) {
    int16_t code = g.MapAt(static_cast<int>(row), col);
    // Only codes above 2 are appended, in decimal. A row of 0, 5, 1, 12 with a sum of 300 gives
    // "512300" before scrambling.
    if (code > 2) text += std::to_string(code);
  }
  text += std::to_string(positionSum);
  return ScrambleText(p, text);
}

}  // namespace

std::string ScrambleText(Program& p, const std::string& text) {
  std::string out;
  const char* error = nullptr;
  for (size_t i = 0; i < text.size() && !error;) {
    std::optional<char32_t> cp = NextCodePoint(text, i);
    if (!cp || *cp > 0xFFFF) {
      error = BadCharacterText;  // no 16-bit code for this character
      break;
    }
    // The code point is read as a signed 16-bit value, so 0x9000 becomes -28672 before the offset
    // is subtracted, and the result must stay within the 16-bit range.
    int code = static_cast<int16_t>(static_cast<uint16_t>(*cp));
    int lowered = code - ScrambleOffset;
    if (lowered < -32768 || lowered > 32767) {
      error = OverflowText;
      break;
    }
    // The lowered value is turned back into an unsigned 16-bit code point.
    char32_t back = static_cast<uint16_t>(static_cast<int16_t>(lowered));
    if (back >= 0xD800 && back <= 0xDFFF) {
      error = BadCharacterText;  // half of a pair, no character of its own
      break;
    }
    AppendUtf8(out, back);
  }
  // On any error the message box is shown and the whole result is empty, with no partial text.
  if (error) {
    p.Sys.MessageBox(MessageIcon::Warning, Translate(p, "エラー"), Translate(p, error));
    return {};
  }
  return out;
}

int16_t SampleRow(Program& p) {
  double r = p.Shell.Random.Next();
  // The row is always at least 3 away from the top. With MapLastRow 20 and r 0.5: Round16(16 ×
  // 0.5) = 8, plus 3 gives row 11.
  return C16(Round16((static_cast<double>(p.Game.MapLastRow) - 4.0) * r) + 3LL);
}

std::string EncodeSaveRecord(const SaveRecord& record) {
  std::string out;
  for (const TaggedValue& v : record.Fields) PutValue(out, v);
  return out;
}

SaveRecord DecodeSaveRecord(const std::string& bytes) {
  Reader in(bytes);
  SaveRecord record;
  for (TaggedValue& v : record.Fields) v = in.Value();
  return record;
}

std::string SaveFilePath(const Program& p) {
  // An empty path is the signal, checked by every caller, that this title has no save file.
  if (!IsPlainFileName(p.Game.GameTitle)) return {};
  return SaveFolder(p) + "/" + p.Game.GameTitle + ".sav";
}

bool SaveExists(Program& p) {
  // Longer than any name a folder lists: asked every frame of the menus, a
  // title of megabytes is not looked through each time.
  if (p.Game.GameTitle.size() > MaxLibraryPathBytes) return false;
  if (!IsPlainFileName(p.Game.GameTitle)) return false;
  const std::string wanted = p.Game.GameTitle + ".sav";
  std::error_code ec;
  // A folder that cannot be listed reads as no save.
  std::filesystem::directory_iterator it(PathOf(SaveFolder(p)), ec);
  if (ec) return false;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    // The listing's own spelling decides, letter case included.
    if (TextOf(it->path().filename()) == wanted) return it->is_regular_file(ec);
  }
  return false;
}

bool WriteSaveFile(Program& p) {
  const std::string path = SaveFilePath(p);
  if (path.empty()) return false;  // a title that is no file name saves nothing, quietly

  const GameDef& g = p.Game;
  const Player& h = p.Hero;
  SaveRecord& s = p.Save;
  s.Fields[save_field::Title] = {SaveTag::String, 0, ScrambleText(p, g.GameTitle)};
  s.Fields[save_field::PlayerX] = Int16Value(h.PlayerX);
  s.Fields[save_field::PlayerY] = Int16Value(h.PlayerY);
  s.Fields[save_field::TimeLeft] = Int16Value(h.TimeLeft);
  s.Fields[save_field::Airborne] = {SaveTag::Boolean, h.Airborne ? -1.0 : 0.0, {}};
  s.Fields[save_field::Facing] = {SaveTag::Byte, static_cast<double>(h.Facing), {}};
  s.Fields[save_field::MapLastCol] = Int16Value(g.MapLastCol);
  // A MapLastRow beyond the 16-bit range is stored as Int32 instead.
  s.Fields[save_field::MapLastRow] =
      g.MapLastRow >= -32768 && g.MapLastRow <= 32767
          ? Int16Value(g.MapLastRow)
          : TaggedValue{SaveTag::Int32, static_cast<double>(g.MapLastRow), {}};
  // This draws one number from the shared random source, which moves it on for later draws.
  int16_t row = SampleRow(p);
  s.Fields[save_field::CheckRow] = Int16Value(row);
  s.Fields[save_field::Check] = {
      SaveTag::String, 0, CheckString(p, row, static_cast<long long>(h.PlayerX) + h.PlayerY)};

  // The folder is prepared first, so the replacement has a place to land.
  PrepareFolder(p, SaveFolder(p));
  ReplaceFileAtomically(path, EncodeSaveRecord(s));
  return true;
}

bool ReadAndCheckSaveFile(Program& p) {
  const std::string path = SaveFilePath(p);
  if (path.empty()) return false;
  std::string bytes;
  try {
    // Read errors, whether reported or thrown, and files over MaxSaveFileBytes all come back as
    // false.
    if (!ReadFileUpTo(path, MaxSaveFileBytes, bytes)) return false;
  } catch (const std::exception&) {
    return false;
  }
  return CheckSaveBytes(p, bytes);
}

bool CheckSaveBytes(Program& p, const std::string& bytes) {
  try {
    // p.Save is replaced by the decoded record before any check runs, so a refused file still
    // leaves its values there.
    p.Save = DecodeSaveRecord(bytes);
    const auto& f = p.Save.Fields;
    for (int i = 0; i < 10; ++i) {
      if (!TagFits(i, f[static_cast<size_t>(i)].Tag)) return false;
    }
    if (f[save_field::Title].Text != ScrambleText(p, p.Game.GameTitle)) return false;
    if (f[save_field::MapLastCol].Number != p.Game.MapLastCol) return false;
    if (f[save_field::MapLastRow].Number != static_cast<double>(p.Game.MapLastRow)) return false;
    long long row = static_cast<long long>(f[save_field::CheckRow].Number);
    // The row is range-checked before CheckString, so a bad row gives false rather than throwing.
    if (row < 0 || row > p.Game.MapLastRow) return false;
    // The sum is taken in 64 bits, matching the sum WriteSaveFile passes in.
    long long sum = static_cast<long long>(f[save_field::PlayerX].Number) +
                    static_cast<long long>(f[save_field::PlayerY].Number);
    return f[save_field::Check].Text == CheckString(p, row, sum);
  } catch (const std::exception&) {
    return false;
  }
}

void DeleteSaveFile(Program& p) {
  const std::string path = SaveFilePath(p);
  // Unlike writing, deleting treats a title that is not a file name as an error.
  if (path.empty()) throw std::runtime_error("no save file for this title");
  std::error_code ec;
  if (!std::filesystem::remove(PathOf(path), ec)) {
    // remove reports a missing file as false with no error code, so one is supplied and both cases
    // throw.
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    throw std::system_error(ec, "delete " + path);
  }
}

}  // namespace hop
