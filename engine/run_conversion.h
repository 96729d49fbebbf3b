// The whole job: read the chosen folder's tree, then rename every item
// beneath it whose name converts. The chosen folder keeps its own name.
#pragma once

#include <cstdint>

#include "engine/conversion_run.h"
#include "engine/file_system.h"
#include "engine/reporter.h"
#include "engine/run_options.h"

namespace hankaku {

enum class RunStatus {
  kCompleted,
  kNoFolder,          // the folder text was empty
  kFolderTooLong,     // the folder text does not fit the path limit
  kFolderUnreadable,  // see RunSummary::folder_error
  kJournalFailed,     // the journal could not be written (RunSummary::folder_error
                      // says why); no rename was made that it does not record
  kOutOfMemory,       // the tally says what was renamed: nothing, unless a
                      // reporter ran out of memory during the renames
  kInterrupted,       // stopped through RunOptions::stop before its end; the
                      // tally says what was done
};

struct RunSummary {
  RunStatus status = RunStatus::kCompleted;
  FsError folder_error = FsError::kNone;
  RunTally tally = {};
};

// `folder` is zero-terminated text in the file system's path syntax. Throws
// nothing.
RunSummary RunConversion(const char16_t* folder, FileSystem& fs, Reporter& reporter,
                         const RunOptions& options = {});

}  // namespace hankaku
