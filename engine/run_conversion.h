// The whole job: read the chosen folder's tree, then rename every item
// beneath it whose name converts. The chosen folder keeps its own name.
#pragma once

#include <cstdint>

#include "engine/file_system.h"
#include "engine/reporter.h"
#include "engine/run_options.h"

namespace hankaku {

struct RunTally {
  uint64_t renamed = 0;
  uint64_t failed = 0;   // renames that failed and folders that could not be read
  uint64_t skipped = 0;  // items beyond the path limit
};

enum class RunStatus {
  kCompleted,
  kNoFolder,          // the folder text was empty
  kFolderTooLong,     // the folder text does not fit the path limit
  kFolderUnreadable,  // see RunSummary::folder_error
  kOutOfMemory,       // the tally says what was renamed: nothing, unless
                      // memory ran out during the renames
  kInterrupted,       // stopped through RunOptions::stop before its end; the
                      // tally says what was done
  kJournalFailed,     // the journal could not record a batch or a
                      // failure (folder_error says why); nothing more was
                      // renamed
};

struct RunSummary {
  RunStatus status = RunStatus::kCompleted;
  FsError folder_error = FsError::kNone;
  RunTally tally = {};
};

// `folder` is zero-terminated text in the file system's path syntax. Throws
// nothing. Every rename made is reported, however the run ends, in serial
// renaming order whatever `options.jobs`.
RunSummary RunConversion(const char16_t* folder, FileSystem& fs, Reporter& reporter,
                         const RunOptions& options = {});

}  // namespace hankaku
