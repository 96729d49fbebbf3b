// Taking a run back from its journal: every item the run renamed gets its
// old name again, with the same rename that never replaces anything.
#pragma once

#include <cstdint>

#include "engine/file_system.h"
#include "engine/fs_error.h"
#include "engine/journal_reader.h"

namespace hankaku {

class UndoReporter {
 public:
  virtual ~UndoReporter() = default;
  // The item at `new_path` has its old name again, at `old_path`.
  virtual void Restored(const char16_t* new_path, const char16_t* old_path) = 0;
  // The item was left as it is: its new name is gone (kNotFound), its old
  // name is taken (kAlreadyExists), the journal names something no run
  // renames (kInvalidName), or the rename failed for `why`.
  virtual void NotRestored(const char16_t* new_path, const char16_t* old_path, FsError why) = 0;
};

struct UndoTally {
  uint64_t restored = 0;
  uint64_t not_restored = 0;
  // Of them, those left for a reason that may pass (a folder that may not
  // be written now, a link in place of a folder): the item is still there,
  // under its new name, where an undo may find it later. The others are
  // gone, blocked by another item, or never the run's.
  uint64_t may_pass = 0;
  // Why the folder itself could not be worked in; nothing was tried then.
  FsError folder_error = FsError::kNone;
};

// Takes back `journal` in `folder`, which is zero-terminated text in `fs`'s
// syntax for the journal's root. Batches go shallowest folder first, so a
// folder has its old name again before its contents' paths are built from
// it; each batch's renames in reverse. A rename that failed in the run, or
// that the run never reached (old name there, new name not), is nothing to
// do. Every folder is reached from `folder` without following a link (see
// FileSystem::Confine). With `dry_run` nothing changes: the renames are
// only checked.
// The batches of one depth are restored on up to `jobs` threads, each with
// a file system of its own, and reported in the order one thread would.
UndoTally UndoRun(const PackedJournal& journal, const char16_t* folder, FileSystem& fs,
                  UndoReporter& reporter, bool dry_run, unsigned jobs = 1);
// The same of a journal of strings, packed first.
UndoTally UndoRun(const Journal& journal, const char16_t* folder, FileSystem& fs,
                  UndoReporter& reporter, bool dry_run, unsigned jobs = 1);

}  // namespace hankaku
