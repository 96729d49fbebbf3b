// The entries of one list in list order, for tests that look at a tree.
#pragma once

#include <vector>

#include "engine/entry_list.h"

namespace hankaku {

inline std::vector<Entry*> EntriesOf(const EntryList& list) {
  std::vector<Entry*> entries;
  for (Entry* entry = list.head; entry != nullptr; entry = entry->next) entries.push_back(entry);
  return entries;
}

}  // namespace hankaku
