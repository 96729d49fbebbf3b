// The rename pass's work on one folder, the same whichever worker does it:
// rename its entries, a slice at a time. The scheduler only decides which
// folder is worked on when.
#pragma once

#include <cstdint>

namespace hankaku {

class EntryList;
class FolderWorker;

enum class SliceEnd {
  kDone,     // every entry has its outcome
  kBlocked,  // the next entry is a folder whose contents are not all renamed
  kYield,    // `max_renames` were made; call again to go on
  kStopped,  // the run is stopping, or the journal refused the folder's batch
};

// Renames the entries of `list` in order, from where the last call left
// off, each once everything beneath it is renamed, and records each outcome
// in its entry. The first call decides every new name of the list, keeps
// them in its plan and tells the run's journal the whole batch.
SliceEnd RenameEntries(EntryList& list, FolderWorker& worker, uint32_t max_renames);

}  // namespace hankaku
