// What filling one folder's EntryList needs and the filled list does not:
// where the list and its names left out end, and the index of its names by
// which a repeated name is found. Held by the thread that lists the folder,
// so that a tree keeps none of it once each folder is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/arena_name.h"
#include "engine/name_index.h"

namespace hankaku {

class Arena;
class EntryList;
struct Entry;
struct SkippedName;

class ListFiller {
 public:
  // Fills `list` from now on, after what it holds already, with records from
  // `arena`, which must outlive the list.
  void Start(EntryList& list, Arena& arena);
  // The list is filled: its index goes.
  void Finish();

  // The entry named exactly `name` (unit for unit, case and width
  // significant), or null.
  Entry* Find(std::u16string_view name) const;
  // Makes room for `total` entries, so that filling a list whose size is
  // known beforehand never grows its index step by step.
  void Reserve(size_t total);
  // Appends an entry for `name`, copied into the arena; a folder's gets its
  // empty list.
  Entry* Add(std::u16string_view name, bool is_folder);
  // Appends `entry`, whose name is in the arena already.
  void Append(Entry* entry);
  // Notes `name`, copied into the arena, as left out.
  void NoteSkipped(std::u16string_view name);

 private:
  // Lists this short are searched by walking them.
  static constexpr uint32_t kIndexThreshold = 8;

  EntryList* list_ = nullptr;
  Arena* arena_ = nullptr;
  Entry* tail_ = nullptr;
  SkippedName* skipped_tail_ = nullptr;
  NameIndex index_;
};

}  // namespace hankaku
