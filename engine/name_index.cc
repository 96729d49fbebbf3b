#include "engine/name_index.h"

#include "engine/entry_list.h"

namespace hankaku {
namespace {

// FNV-1a over the code units, then a final mix: the index uses the low
// bits, and without the mix those would ignore the high bits of each unit,
// which is where kanji differ.
uint32_t HashName(std::u16string_view name) {
  uint32_t hash = 2166136261u;
  for (char16_t unit : name) {
    hash = (hash ^ unit) * 16777619u;
  }
  hash ^= hash >> 16;
  hash *= 0x85EBCA6Bu;
  hash ^= hash >> 13;
  return hash == 0 ? 1 : hash;
}

}  // namespace

Entry* NameIndex::Find(std::u16string_view name) const {
  if (size_ == 0) return nullptr;
  const uint32_t hash = HashName(name);
  for (uint32_t slot = hash & mask_; hashes_[slot] != 0; slot = (slot + 1) & mask_) {
    if (hashes_[slot] == hash && slots_[slot]->name() == name) return slots_[slot];
  }
  return nullptr;
}

void NameIndex::Insert(Entry* entry) {
  if (!slots_ || (size_ + 1) * 4 > (mask_ + 1) * 3) Resize(slots_ ? (mask_ + 1) * 2 : 32);
  Place(entry, HashName(entry->name()));
  ++size_;
}

void NameIndex::Place(Entry* entry, uint32_t hash) {
  uint32_t slot = hash & mask_;
  while (hashes_[slot] != 0) slot = (slot + 1) & mask_;
  slots_[slot] = entry;
  hashes_[slot] = hash;
}

void NameIndex::Reserve(uint32_t count) {
  uint32_t capacity = slots_ ? mask_ + 1 : 32;
  while (uint64_t{count} * 4 > uint64_t{capacity} * 3) capacity *= 2;
  if (!slots_ || capacity > mask_ + 1) Resize(capacity);
}

void NameIndex::Resize(uint32_t capacity) {
  const uint32_t old_capacity = slots_ ? mask_ + 1 : 0;
  std::unique_ptr<Entry*[]> old_slots = std::move(slots_);
  std::unique_ptr<uint32_t[]> old_hashes = std::move(hashes_);
  slots_ = std::make_unique_for_overwrite<Entry*[]>(capacity);
  hashes_ = std::make_unique<uint32_t[]>(capacity);  // zeroed: every slot free
  mask_ = capacity - 1;
  for (uint32_t i = 0; i < old_capacity; ++i) {
    if (old_hashes[i] != 0) Place(old_slots[i], old_hashes[i]);
  }
}

}  // namespace hankaku
