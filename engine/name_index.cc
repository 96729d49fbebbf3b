#include "engine/name_index.h"

#include "engine/entry_list.h"
#include "engine/text.h"

namespace hankaku {
namespace {

// FNV-1a over the code units: names are short, so a simple hash is enough.
uint32_t HashName(std::u16string_view name) {
  uint32_t hash = 2166136261u;
  for (char16_t unit : name) {
    hash = (hash ^ unit) * 16777619u;
  }
  return hash;
}

bool NameEquals(const char16_t* stored, std::u16string_view name) {
  for (char16_t unit : name) {
    if (*stored++ != unit) return false;
  }
  return *stored == 0;
}

}  // namespace

Entry* NameIndex::Find(std::u16string_view name) const {
  if (size_ == 0) return nullptr;
  for (uint32_t slot = HashName(name) & mask_;; slot = (slot + 1) & mask_) {
    Entry* entry = slots_[slot];
    if (entry == nullptr) return nullptr;
    if (NameEquals(entry->name, name)) return entry;
  }
}

void NameIndex::Insert(Entry* entry) {
  if (!slots_ || (size_ + 1) * 4 > (mask_ + 1) * 3) Grow();
  Place(entry);
  ++size_;
}

void NameIndex::Place(Entry* entry) {
  uint32_t slot = HashName(entry->name) & mask_;
  while (slots_[slot] != nullptr) slot = (slot + 1) & mask_;
  slots_[slot] = entry;
}

void NameIndex::Grow() {
  const uint32_t old_capacity = slots_ ? mask_ + 1 : 0;
  const uint32_t capacity = old_capacity == 0 ? 32 : old_capacity * 2;
  std::unique_ptr<Entry*[]> old_slots = std::move(slots_);
  slots_ = std::make_unique<Entry*[]>(capacity);  // zeroed: every slot free
  mask_ = capacity - 1;
  for (uint32_t i = 0; i < old_capacity; ++i) {
    if (old_slots[i] != nullptr) Place(old_slots[i]);
  }
}

}  // namespace hankaku
