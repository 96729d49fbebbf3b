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

 private:
  void Grow();
  void Place(Entry* entry);

  // Open addressing with linear probing; a null slot is free. The capacity
  // is a power of two and at most three quarters of it is used.
  std::unique_ptr<Entry*[]> slots_;
  uint32_t mask_ = 0;
  uint32_t size_ = 0;
};

}  // namespace hankaku
