// FNV-1a, the program's one quick hash of bytes: the replay digest's groups,
// the screen's digest and the names of the hand-over channels are built on
// it, so its values are part of stored files and must never change.
#pragma once

#include <cstdint>
#include <string_view>

namespace hop {

inline constexpr uint32_t Fnv1a32Start = 2166136261u;
inline constexpr uint64_t Fnv1a64Start = 14695981039346656037ull;
// The screen's digest began from this value, a digit short of the usual
// start; every stored trace and replay holds digests made from it.
inline constexpr uint64_t ScreenDigestStart = 1469598103934665603ull;

// `hash` carried on over `byte`, for bytes that are not in one string.
constexpr uint32_t Fnv1a32Step(uint32_t hash, uint8_t byte) { return (hash ^ byte) * 16777619u; }
constexpr uint64_t Fnv1a64Step(uint64_t hash, uint8_t byte) {
  return (hash ^ byte) * 1099511628211ull;
}

constexpr uint32_t Fnv1a32(std::string_view text) {
  uint32_t h = Fnv1a32Start;
  for (char c : text) h = Fnv1a32Step(h, static_cast<uint8_t>(c));
  return h;
}

constexpr uint64_t Fnv1a64(std::string_view text) {
  uint64_t h = Fnv1a64Start;
  for (char c : text) h = Fnv1a64Step(h, static_cast<uint8_t>(c));
  return h;
}

}  // namespace hop
