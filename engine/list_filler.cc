/*
 * Appends entries and left-out names at the ends of one folder's two linked lists, and finds a
 * name by walking a short list or through an index once it is longer. Start has to come first, as
 * it sets the list, arena and ends the other calls use; after Finish, only another Start makes
 * them usable again. Adding does not look for a repeated name, so a caller that minds calls Find
 * first.
 */
#include "engine/list_filler.h"

#include "engine/arena.h"
#include "engine/entry_list.h"

namespace hankaku {

void ListFiller::Start(EntryList& list, Arena& arena) {
  list_ = &list;
  arena_ = &arena;
  index_ = NameIndex();
  tail_ = nullptr;
  for (Entry* entry = list.head; entry != nullptr; entry = entry->next) tail_ = entry;
  if (list.count > kIndexThreshold) {
    for (Entry* entry = list.head; entry != nullptr; entry = entry->next) index_.Insert(entry);
  }
  skipped_tail_ = nullptr;
  for (SkippedName* name = list.skipped; name != nullptr; name = name->next) skipped_tail_ = name;
}

void ListFiller::Finish() {
  index_ = NameIndex();
  list_ = nullptr;
}

Entry* ListFiller::Find(std::u16string_view name) const {
  if (list_->count > kIndexThreshold) return index_.Find(name);
  return list_->Find(name);
}

void ListFiller::Reserve(size_t total) {
  if (total > kIndexThreshold) index_.Reserve(static_cast<uint32_t>(total));
}

Entry* ListFiller::Add(std::u16string_view name, bool is_folder) {
  Entry* entry = NewEntry(*arena_, *list_, ArenaName::Copy(*arena_, name), is_folder);
  Append(entry);
  return entry;
}

// `entry->next` must be null already: it is not reset here, and walks run until null.
void ListFiller::Append(Entry* entry) {
  EntryList& list = *list_;
  if (list.head == nullptr) {
    list.head = entry;
  } else {
    tail_->next = entry;
  }
  tail_ = entry;
  ++list.count;
  if (entry->children != nullptr) ++list.folders;
  // The count includes `entry` by now. At 9 the index is still empty, so the whole list goes in;
  // from 10 on, just the new entry.
  if (list.count > kIndexThreshold + 1) {
    index_.Insert(entry);
  } else if (list.count == kIndexThreshold + 1) {
    for (Entry* e = list.head; e != nullptr; e = e->next) index_.Insert(e);
  }
}

void ListFiller::NoteSkipped(std::u16string_view name) {
  auto* skipped = arena_->New<SkippedName>(SkippedName{ArenaName::Copy(*arena_, name), nullptr});
  if (list_->skipped == nullptr) {
    list_->skipped = skipped;
  } else {
    skipped_tail_->next = skipped;
  }
  skipped_tail_ = skipped;
}

}  // namespace hankaku
