// A part of the program's state that is loaded once and then only read: the
// tile sheet, the level's cells, the map, the texts. A copy of the state
// shares it instead of copying it, so that the many copies a viewer or a
// search keeps cost only what each one changes. It still behaves as a value:
// Edit() copies the part first when another state shares it, so a change
// never shows in a copy taken before.
#pragma once

#include <memory>
#include <utility>

namespace hop {

template <class T>
class Loaded {
 public:
  Loaded() = default;
  explicit Loaded(T value) : part_(std::make_shared<T>(std::move(value))) {}
  Loaded& operator=(T value) {
    part_ = std::make_shared<T>(std::move(value));
    return *this;
  }

  const T& operator*() const { return part_ ? *part_ : Empty(); }
  const T* operator->() const { return &**this; }
  // Read wherever the part itself is read (a picture copied from, a level drawn).
  operator const T&() const { return **this; }

  // The part, this state's own: copied first when shared.
  T& Edit() {
    if (!part_) {
      part_ = std::make_shared<T>();
    } else if (part_.use_count() > 1) {
      part_ = std::make_shared<T>(*part_);
    }
    return *part_;
  }

  // Both hold the very same part (neither copied it since).
  bool SameAs(const Loaded& other) const { return part_ == other.part_; }

 private:
  static const T& Empty() {
    static const T empty{};
    return empty;
  }

  std::shared_ptr<T> part_;
};

}  // namespace hop
