// Where a run records what it is about to rename, so that an interrupted
// run can be finished or taken back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

struct PlannedRename {
  std::u16string_view old_name, new_name;
};

// What one thread keeps from batch to batch for the journal, and hands it
// with each batch: only its thread touches it, so it needs no lock.
struct JournalLane {
  std::string record;  // the batch being written, its room kept
  // Given with a batch: an earlier batch whose folder lies beneath the
  // folder `near_up` levels above the batch's own (0: the folder itself),
  // from which the batch may name its folder; 0 for none.
  uint32_t near_batch = 0;
  uint32_t near_up = 0;
  // Set by Planned: the number of the batch it wrote, 0 for none.
  uint32_t written = 0;
};

class RenameJournal {
 public:
  virtual ~RenameJournal() = default;
  // Every rename one folder's entries are about to get, before the first of
  // them is made. `folder` is the folder's path as the renames see it; the
  // calling thread's `lane`. No rename of the batch starts unless this
  // returns kNone; an error stops the run. May be called from several
  // threads at once, each with a lane of its own.
  virtual FsError Planned(JournalLane& lane, std::u16string_view folder,
                          std::span<const PlannedRename> renames) = 0;
  // A planned rename that failed (rare); the rest of the batch goes on
  // unless this returns an error, which stops the run as a refused batch
  // does.
  virtual FsError Failed(std::u16string_view folder, const PlannedRename& rename, FsError why) = 0;
};

}  // namespace hankaku
