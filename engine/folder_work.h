// The work on one folder, the same whether a run does it on the calling
// thread or on several: list the folder into its list, and rename its
// entries. Schedulers only decide which folder is worked on when.
#pragma once

#include <cstdint>
#include <vector>

namespace hankaku {

class EntryList;
class FolderWorker;

// Lists the folder of `list` and fills the list: all folders first, then
// all files, each in listing order. Names that cannot be given a path are
// left out and noted in the list. The lists of the subfolders to be read
// next are added to `subfolders` in order. A folder that cannot be listed
// keeps its error in the list, which stays empty.
void ScanFolder(EntryList& list, FolderWorker& worker, std::vector<EntryList*>& subfolders);

enum class SliceEnd {
  kDone,     // every entry has its outcome
  kBlocked,  // the next entry is a folder whose contents are not all renamed
  kYield,    // `max_renames` were made; call again to go on
  kStopped,  // the run is stopping, or the journal refused the folder's batch
};

// Renames the entries of `list` in order, from where the last call left
// off, each once everything beneath it is renamed, and records each outcome
// in its entry. The first call tells the run's journal the whole batch.
SliceEnd RenameEntries(EntryList& list, FolderWorker& worker, uint32_t max_renames);

}  // namespace hankaku
