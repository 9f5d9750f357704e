// The search's queue of states to step: a binary heap, smallest first. Its
// sifting is written out here (the order GCC's standard library keeps) so
// that states of the same order are taken in the same turn on every
// platform, the browser's library included, and a search's states, route
// and memory are the same wherever it runs.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace hop {

// T has operator>; the smallest item is on top.
template <typename T>
class OpenQueue {
 public:
  bool empty() const { return c_.empty(); }
  size_t size() const { return c_.size(); }
  size_t Capacity() const { return c_.capacity(); }
  const T& top() const { return c_.front(); }

  void push(T item) {
    c_.push_back(std::move(item));
    T value = std::move(c_.back());
    SiftUp(c_.size() - 1, 0, std::move(value));
  }

  void pop() {
    if (c_.size() > 1) {
      // The last item fills the hole the top leaves, sifted from the bottom.
      const size_t len = c_.size() - 1;
      T value = std::move(c_[len]);
      c_[len] = std::move(c_[0]);
      size_t hole = 0, child = 0;
      while (child < (len - 1) / 2) {
        child = 2 * (child + 1);
        if (c_[child] > c_[child - 1]) --child;
        c_[hole] = std::move(c_[child]);
        hole = child;
      }
      if ((len & 1) == 0 && child == (len - 2) / 2) {
        child = 2 * (child + 1);
        c_[hole] = std::move(c_[child - 1]);
        hole = child - 1;
      }
      SiftUp(hole, 0, std::move(value));
    }
    c_.pop_back();
  }

 private:
  void SiftUp(size_t hole, size_t top, T value) {
    while (hole > top) {
      const size_t parent = (hole - 1) / 2;
      if (!(c_[parent] > value)) break;
      c_[hole] = std::move(c_[parent]);
      hole = parent;
    }
    c_[hole] = std::move(value);
  }

  std::vector<T> c_;
};

}  // namespace hop
