#include "engine/arena.h"

#include <algorithm>
#include <cstdint>

namespace hankaku {

void* Arena::Allocate(size_t bytes, size_t alignment) {
  // An alignment is a power of two: a mask, where a remainder would divide
  // twice for each of the tree's records.
  const size_t padding = -reinterpret_cast<uintptr_t>(next_) & (alignment - 1);
  if (next_ == nullptr || padding + bytes > left_) {
    const size_t size = std::max(kBlockSize, bytes + alignment);
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    std::byte* block = blocks_.back().get();
    if (size > kBlockSize) return block;  // a large request keeps its own block
    next_ = block;
    left_ = size;
    return Allocate(bytes, alignment);
  }
  std::byte* result = next_ + padding;
  next_ = result + bytes;
  left_ -= padding + bytes;
  return result;
}

}  // namespace hankaku
