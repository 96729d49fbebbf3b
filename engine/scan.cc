// Reading one folder into its EntryList.
#include "engine/scan.h"

#include <string>

#include "engine/decide_new_name.h"
#include "engine/entry_list.h"
#include "engine/folder_worker.h"
#include "engine/list_filler.h"

namespace hankaku {

void ScanFolder(EntryList& list, FolderWorker& worker, std::vector<EntryList*>& subfolders) {
  const PathBuilder& path = worker.path();
  worker.WritePath(list);
  Listing& listing = worker.listing();
  listing.Clear();
  // A folder is opened from its parent, kept since the parent's listing:
  // not found again by its path.
  FileSystem& fs = worker.fs();
  const EntryList* parent = list.parent;
  const FolderRef in = parent != nullptr && parent->kept != kNotKept
                           ? FolderRef{worker.ParentPath(), parent->kept}
                           : FolderRef{};
  const ListedFolder listed = fs.ListFolder(path.c_str(), in, listing);
  if (listed.error != FsError::kNone) {
    list.set_scan_error(listed.error);
    list.listed.store(true, std::memory_order_release);
    return;
  }
  // Room for a name and its terminator; a longer name is never cut.
  const size_t room = worker.syntax().capacity - path.NamePos();

  // All folders first, then all files to rename (the listing kept no
  // other), each in listing order. A name already in the list is left out:
  // a listing may repeat an item that changed while it was read, and a
  // folder wins over a file of the same name.
  ListFiller& filler = worker.filler();
  filler.Start(list, worker.arena());
  filler.Reserve(list.count + listing.items().size());
  for (const Listing::Item& item : listing.items()) {
    const std::u16string_view name = listing.name(item);
    if (!item.is_folder || filler.Find(name) != nullptr) continue;
    if (name.size() >= room) {
      filler.NoteSkipped(name);  // its contents cannot be reached
      continue;
    }
    Entry* entry = filler.Add(name, /*is_folder=*/true);
    if (item.is_link) {
      entry->children->listed.store(true, std::memory_order_relaxed);  // published with this one
    } else {
      subfolders.push_back(entry->children);
    }
  }
  for (const Listing::Item& item : listing.items()) {
    const std::u16string_view name = listing.name(item);
    if (item.is_folder || filler.Find(name) != nullptr) continue;
    if (name.size() >= room) {
      // Reported only where it would be renamed, which the listing's
      // quick look may not have told.
      if (DecideNewName(worker.options(), name, worker.new_name())) filler.NoteSkipped(name);
      continue;
    }
    filler.Add(name, /*is_folder=*/false);
  }
  worker.CountScanned(listing.listed());
  filler.Finish();
  // Kept for the renames in it; a folder whose every name was left out has
  // none, and no folder of its own to list.
  if (list.count > 0) {
    list.kept = listed.kept;
  } else if (listed.kept != kNotKept) {
    fs.ReleaseFolder(listed.kept);
  }
  list.listed.store(true, std::memory_order_release);
}

}  // namespace hankaku
