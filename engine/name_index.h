// Hash index of the entries of one folder by name, so that filling a folder
// of n items costs O(n) name comparisons instead of n²/2.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace hankaku {

struct Entry;

class NameIndex {
 public:
  // The entry whose name equals `name` unit for unit, or null.
  Entry* Find(std::u16string_view name) const;

  // Adds `entry`, whose name is not in the index yet.
  void Insert(Entry* entry);

  // Makes room for `count` entries in all, so that filling a folder whose
  // size is known never grows the index step by step.
  void Reserve(uint32_t count);

 private:
  void Resize(uint32_t capacity);
  void Place(Entry* entry, uint32_t hash);

  // Open addressing with linear probing; at most three quarters of the
  // power-of-two capacity is used. Beside each slot, its name's hash (never
  // 0; 0 marks a free slot), so that a probe compares a name only when the
  // hashes match, and growing never reads the names again.
  std::unique_ptr<Entry*[]> slots_;
  std::unique_ptr<uint32_t[]> hashes_;
  uint32_t mask_ = 0;
  uint32_t size_ = 0;
};

}  // namespace hankaku
