// Where a run records what it is about to rename, so that an interrupted
// run can be finished or taken back.
#pragma once

#include <span>
#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

struct PlannedRename {
  std::u16string_view old_name, new_name;
};

class RenameJournal {
 public:
  virtual ~RenameJournal() = default;
  // Every rename one folder's entries are about to get, before the first of
  // them is made. `folder` is the folder's path as the renames see it. No
  // rename of the batch starts unless this returns kNone; an error stops the
  // run. May be called from several threads at once.
  virtual FsError Planned(std::u16string_view folder, std::span<const PlannedRename> renames) = 0;
  // A planned rename that failed (rare); the rest of the batch goes on
  // unless this returns an error, which stops the run as a refused batch
  // does.
  virtual FsError Failed(std::u16string_view folder, const PlannedRename& rename, FsError why) = 0;
};

}  // namespace hankaku
