// The in-memory folder tree of one conversion run. Each EntryList holds the
// entries of one folder, folders first, each group in the order the folder
// listing gave them; a folder entry owns the EntryList of its contents.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/fs_error.h"
#include "engine/name_index.h"

namespace hankaku {

class Arena;
class ConversionRun;
class EntryList;

struct Entry {
  char16_t* name;  // exactly as listed, zero-terminated
  // The folder's contents; null for a file. A linked folder has an empty
  // list that is never filled.
  EntryList* children;
};

struct ListNode {
  ListNode* next;
  ListNode* prev;
  Entry* entry;
};

class EntryList {
 public:
  // Records are allocated from `arena`, which must outlive the list.
  explicit EntryList(Arena& arena, EntryList* parent = nullptr);
  ~EntryList();
  EntryList(const EntryList&) = delete;
  EntryList& operator=(const EntryList&) = delete;

  // A walk: First() starts it, Next() yields each entry, then null.
  Entry* First();
  Entry* Next();

  // The entry named exactly `name` (unit for unit, case and width
  // significant), or null. Leaves the cursor alone, so it may be used during
  // a walk.
  Entry* Find(std::u16string_view name) const;

  void Append(Entry* entry);

  // Makes room for `total` entries, so that filling a list whose size is
  // known beforehand never grows its index step by step.
  void Reserve(size_t total);

  // Fills this list and, depth first, the lists of its folders from the
  // folder that `path` names. `path` is a buffer of the run's path capacity;
  // on return it holds its text again. Fails only when that folder itself
  // cannot be read; folders beneath it that cannot be read are reported.
  FsError Scan(char16_t* path, ConversionRun& run);

  // Renames every entry whose name converts, each folder's contents before
  // the folder, in list order. `path` is the folder of this list, as for
  // Scan, and holds its text again on return.
  void Rename(char16_t* path, ConversionRun& run);

  ListNode* head = nullptr;
  ListNode* tail = nullptr;
  ListNode* cursor = nullptr;
  uint32_t count = 0;
  EntryList* parent;

 private:
  // Lists this short are searched by walking them.
  static constexpr uint32_t kIndexThreshold = 8;

  // An entry for `name`, already a copy in the arena.
  Entry* NewEntry(char16_t* name, bool is_folder);

  Arena& arena_;
  NameIndex index_;
};

}  // namespace hankaku
