// Renaming the scanned tree, each folder's contents before the folder.
#include "engine/conversion_run.h"
#include "engine/entry_list.h"
#include "engine/text.h"

namespace hankaku {

void EntryList::Rename(char16_t* path, ConversionRun& run) {
  char16_t* new_path = run.new_path();
  const size_t length = TextLength(path);
  if (!run.PlanRenames(*this, path, length)) return;
  const size_t name_pos = run.AppendSeparator(path, length);
  new_path[length] = path[length];

  // The scan built only paths that fit the buffer.
  for (Entry* entry = First(); entry != nullptr; entry = Next()) {
    const std::u16string_view name(entry->name);
    WriteText(path + name_pos, name);
    WriteText(new_path + name_pos, name);
    // The subtree goes first, while this folder still has its old name.
    if (entry->children != nullptr) entry->children->Rename(path, run);
    if (run.journal_error() != FsError::kNone) break;
    run.ConvertItem(path, new_path, name_pos);
  }
  path[length] = 0;
  new_path[length] = 0;
}

}  // namespace hankaku
