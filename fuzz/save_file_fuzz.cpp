// Save files are outside input: any bytes must decode into a record or be
// refused, a record that decodes must survive being written again, and the
// check against a loaded game must answer without a crash.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_check.h"
#include "platform/headless/headless_platform.h"
#include "play/save_file.h"

namespace {

// Numbers compare by their bits, so that a NaN read back is the same NaN.
bool Same(const hop::SaveRecord& a, const hop::SaveRecord& b) {
  for (size_t i = 0; i < a.Fields.size(); ++i) {
    const hop::TaggedValue& x = a.Fields[i];
    const hop::TaggedValue& y = b.Fields[i];
    if (x.Tag != y.Tag || x.Text != y.Text || std::memcmp(&x.Number, &y.Number, 8) != 0) {
      return false;
    }
  }
  return true;
}

// A small loaded game: title "Hop", 8 columns by 5 rows, row 3 holding codes
// above 2, so that records written for it pass the check.
void LoadSmallGame(hop::Program& p) {
  p.Game.GameTitle = "Hop";
  p.Game.MapLastCol = 7;
  p.Game.MapLastRow = 4;
  p.Game.Map = {
      2, 2, 2, 2, 2,  2, 2, 2,  //
      2, 0, 1, 0, 4,  0, 5, 2,  //
      2, 0, 0, 3, 0,  0, 0, 2,  //
      2, 0, 3, 7, 12, 2, 6, 0,  //
      2, 2, 2, 2, 2,  2, 2, 2,  //
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  hop::HeadlessPlatform platform;
  hop::Program p(platform);
  LoadSmallGame(p);
  const bool passed = hop::CheckSaveBytes(p, bytes);

  hop::SaveRecord record;
  try {
    record = hop::DecodeSaveRecord(bytes);
  } catch (const std::exception&) {
    Check(!passed);
    return 0;
  }
  std::string again;
  try {
    again = hop::EncodeSaveRecord(record);
  } catch (const std::exception&) {
    Check(!"a record that was read cannot be written back");
  }
  Check(again.size() <= bytes.size());
  Check(Same(hop::DecodeSaveRecord(again), record));
  // The check depends on the record alone, not on its spelling in bytes.
  Check(hop::CheckSaveBytes(p, again) == passed);
  if (passed) Check(platform.Messages.empty());
  return 0;
}
