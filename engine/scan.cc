// Reading a folder's whole tree into EntryLists.
#include <string>

#include "engine/arena.h"
#include "engine/conversion_run.h"
#include "engine/entry_list.h"
#include "engine/text.h"

namespace hankaku {
namespace {

bool IsDotName(std::u16string_view name) { return name == u"." || name == u".."; }

}  // namespace

FsError EntryList::Scan(char16_t* path, ConversionRun& run) {
  const size_t length = TextLength(path);
  Listing& listing = run.listing();
  listing.Clear();
  if (const FsError error = run.fs().ListFolder(path, listing); error != FsError::kNone) {
    return error;
  }
  run.CountScanned(listing.items().size());

  const size_t name_pos = run.AppendSeparator(path, length);
  const std::u16string_view folder(path, length);
  // Room for a name and its terminator; a longer name is never cut.
  const size_t room = run.syntax().capacity - name_pos;
  std::vector<Entry*>& pending = run.pending_folders();
  const size_t first_pending = pending.size();

  // All folders first, then all files, each in listing order. A name already
  // in the list is left out: a listing may repeat an item that changed while
  // it was read, and a folder wins over a file of the same name.
  Reserve(count + listing.items().size());
  for (const Listing::Item& item : listing.items()) {
    const std::u16string_view name = item.view();
    if (!item.is_folder || IsDotName(name) || Find(name) != nullptr) continue;
    if (name.size() >= room) {
      run.ReportSkipped(folder, name);  // its contents cannot be reached
      continue;
    }
    Entry* entry = NewEntry(item.name, /*is_folder=*/true);
    Append(entry);
    if (!item.is_link) pending.push_back(entry);
  }
  for (const Listing::Item& item : listing.items()) {
    const std::u16string_view name = item.view();
    if (item.is_folder || Find(name) != nullptr) continue;
    if (name.size() >= room) {
      if (run.Converts(name)) run.ReportSkipped(folder, name);
      continue;
    }
    Append(NewEntry(item.name, /*is_folder=*/false));
  }

  // Descend only now: the listing is reused by every folder below.
  for (size_t i = first_pending; i < pending.size() && !run.StopRequested(); ++i) {
    Entry* subfolder = pending[i];
    WriteText(path + name_pos, subfolder->name);
    if (const FsError error = subfolder->children->Scan(path, run); error != FsError::kNone) {
      run.ReportUnreadable(path, error);
    }
  }
  pending.resize(first_pending);
  path[length] = 0;
  return FsError::kNone;
}

}  // namespace hankaku
