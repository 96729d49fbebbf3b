// hankaku-cli --undo: takes back the newest run on a folder from its journal.
#pragma once

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/journal_host.h"
#include "engine/file_system.h"

namespace hankaku {

// Returns the exit status: 0 when everything was restored, 1 when an item
// was not, 2 when there is no run to take back or its journal is damaged.
// `jobs` threads restore, as many as a run would use.
int Undo(const CliOptions& options, FileSystem& fs, Console& console, JournalHost& host,
         unsigned jobs);

}  // namespace hankaku
