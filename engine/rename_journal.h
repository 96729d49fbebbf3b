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

// The batches that one thread records, one after another. A journal may
// name each batch's folder from the lane's batch before it, which is mostly
// a neighbour: only the names that differ are written, not the whole path
// once per folder. What it holds is the journal's own; only its thread
// touches it, so it needs no lock.
class RenameJournal;
struct JournalLane {
  const RenameJournal* journal = nullptr;  // none until the lane's first batch
  uint32_t id = 0;
  std::u16string last_folder;  // the folder of the lane's last batch
  std::string record;          // the batch being written, its room kept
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
