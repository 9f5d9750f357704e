// An open-addressed set of numbered items (states, enemy places) kept
// elsewhere: each slot holds the top half of the item's hash beside its
// number, so items are compared only when those match, and the table grows
// without reading an item.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hop {

class TaggedTable {
 public:
  static constexpr uint32_t None = 0xFFFFFFFFu;

  void Clear(unsigned bits) {
    bits_ = bits;
    slots_.assign(size_t{1} << bits, Free);
    used_ = 0;
  }
  void Release() {
    std::vector<uint64_t>().swap(slots_);
    used_ = 0;
  }

  // The slot of the item with this hash that `same(number)` accepts, or the
  // free slot where it would go.
  template <class Same>
  size_t Find(uint64_t hash, Same same) const {
    const auto tag = static_cast<uint32_t>(hash >> 32);
    const size_t mask = slots_.size() - 1;
    for (size_t i = SlotOf(tag);; i = (i + 1) & mask) {
      const uint64_t e = slots_[i];
      if (e == Free) return i;
      if (static_cast<uint32_t>(e >> 32) == tag && same(static_cast<uint32_t>(e))) return i;
    }
  }
  // The number at a slot, or None.
  uint32_t At(size_t slot) const {
    return slots_[slot] == Free ? None : static_cast<uint32_t>(slots_[slot]);
  }
  // Puts item `n` at the slot Find gave for its hash. A new item may grow
  // the table, which moves every slot.
  void Put(size_t slot, uint64_t hash, uint32_t n) {
    const bool added = slots_[slot] == Free;
    slots_[slot] = (hash & ~uint64_t{0xFFFFFFFF}) | n;
    if (added && 2 * ++used_ > slots_.size()) Grow();
  }
  // Asks for a hash's first slot ahead of its look-up.
  void Prefetch(uint64_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(slots_.data() + SlotOf(static_cast<uint32_t>(hash >> 32)));
#else
    (void)hash;
#endif
  }
  size_t Used() const { return used_; }
  size_t Slots() const { return slots_.size(); }
  size_t Bytes() const { return slots_.capacity() * sizeof(uint64_t); }

 private:
  static constexpr uint64_t Free = ~uint64_t{0};
  // A tag's first slot: its top bits, so growing needs only the tags.
  size_t SlotOf(uint32_t tag) const { return bits_ ? tag >> (32 - bits_) : 0; }
  void Grow() {
    std::vector<uint64_t> old = std::move(slots_);
    slots_.assign(old.size() * 2, Free);
    ++bits_;
    const size_t mask = slots_.size() - 1;
    // Every item is distinct: each goes to the first free slot.
    for (uint64_t e : old) {
      if (e == Free) continue;
      size_t i = SlotOf(static_cast<uint32_t>(e >> 32));
      while (slots_[i] != Free) i = (i + 1) & mask;
      slots_[i] = e;
    }
  }

  std::vector<uint64_t> slots_;
  unsigned bits_ = 0;
  size_t used_ = 0;
};

}  // namespace hop
