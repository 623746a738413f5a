#pragma once
// What a cache has been asked once, by key: an answer is kept from its second
// asking, so questions never asked again (a pick by a size not met before, a
// row read once) add nothing to keep and nothing to look through. Keys are
// hashes or row ids; two keys sharing a slot only make a first answer kept or
// a second one not.
#include <array>
#include <cstdint>

namespace kvf {

class TSeenOnce {
 public:
  // Whether `key` was asked before; remembered for the next time if not.
  bool Again(uint64_t key) {
    uint64_t& slot = slots_[(key * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
    if (slot == key + 1) return true;  // 0 marks a free slot
    slot = key + 1;
    return false;
  }

 private:
  static constexpr int kBits = 10;
  std::array<uint64_t, size_t{1} << kBits> slots_{};
};

}  // namespace kvf
