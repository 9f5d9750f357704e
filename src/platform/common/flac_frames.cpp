/*
 * Recognises a FLAC frame header at a given offset and reads its sample count, number, rate and
 * channels. It returns an empty head (Samples 0) whenever the bytes run out, a field is malformed
 * or the CRC-8 fails. Fields are read in header order, so each field's offset depends on the
 * lengths of the fields before it.
 */
#include "platform/common/flac_frames.h"

#include <array>

#include "platform/common/file_bytes.h"

namespace hop {

namespace {

using namespace file_bytes;

// CRC-8 with polynomial 0x07 and initial value 0, most significant bit first, over the bytes from
// `from` up to but not including `to`.
uint8_t Crc8(const std::string& b, size_t from, size_t to) {
  uint8_t crc = 0;
  for (size_t i = from; i < to; ++i) {
    crc ^= Byte(b, i);
    for (int k = 0; k < 8; ++k)
      crc = static_cast<uint8_t>(crc & 0x80 ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

}  // namespace

FlacFrameHead FlacFrameAt(const std::string& b, size_t at) {
  if (at + 6 > b.size() || Byte(b, at) != 0xFF || (Byte(b, at + 1) & 0xFE) != 0xF8) return {};
  const uint32_t sizeCode = Byte(b, at + 2) >> 4, rateCode = Byte(b, at + 2) & 0x0F;
  if (sizeCode == 0) return {};
  FlacFrameHead head;
  head.Variable = (Byte(b, at + 1) & 1) != 0;
  const uint32_t channelCode = Byte(b, at + 3) >> 4;
  head.Channels = channelCode < 8 ? channelCode + 1 : channelCode <= 10 ? 2 : 0;
  size_t p = at + 4;
  // The frame or sample number, UTF-8 style in 1 to 7 bytes.
  const uint8_t lead = Byte(b, p);
  size_t more = 0;
  if (lead >= 0x80) {
    // Bytes 0x80 to 0xBF can only continue a number, and 0xFF gives no length. A lead of 0xE3
    // (1110xxxx) counts two more bytes.
    if (lead < 0xC0 || lead == 0xFF) return {};
    while (more < 6 && (lead << (more + 1) & 0x80)) ++more;
  }
  if (p + 1 + more > b.size()) return {};
  head.Number = lead & (0x7F >> more);
  for (size_t i = 1; i <= more; ++i) head.Number = head.Number << 6 | (Byte(b, p + i) & 0x3F);
  p += 1 + more;
  if (sizeCode == 1) {
    head.Samples = 192;
  } else if (sizeCode <= 5) {
    // Codes 2 to 5 double from 576: code 3 gives 1152, and code 5 gives 4608.
    head.Samples = uint64_t{576} << (sizeCode - 2);
  } else if (sizeCode >= 8) {
    head.Samples = uint64_t{256} << (sizeCode - 8);
  }
  static constexpr std::array<uint64_t, 12> kRates = {0,     88200, 176400, 192000, 8000,  16000,
                                                      22050, 24000, 32000,  44100,  48000, 96000};
  const size_t sizeBytes = sizeCode == 6 ? 1 : sizeCode == 7 ? 2 : 0;
  const size_t rateBytes = rateCode == 12 ? 1 : (rateCode == 13 || rateCode == 14) ? 2 : 0;
  if (p + sizeBytes + rateBytes + 1 > b.size()) return {};
  if (sizeBytes == 1) head.Samples = uint64_t{Byte(b, p)} + 1;
  if (sizeBytes == 2) head.Samples = (uint64_t{Byte(b, p)} << 8 | Byte(b, p + 1)) + 1;
  const size_t r = p + sizeBytes;
  head.Rate = rateCode < 12    ? kRates[rateCode]
              : rateCode == 12 ? uint64_t{Byte(b, r)} * 1000
              : rateCode == 13 ? Be16(b, r)
              : rateCode == 14 ? uint64_t{Be16(b, r)} * 10
                               : 655350;  // invalid: the most a header can say
  p += sizeBytes + rateBytes;
  // The check spans the header from its sync byte up to the CRC byte itself.
  if (Crc8(b, at, p) != Byte(b, p)) return {};
  return head;
}

}  // namespace hop
