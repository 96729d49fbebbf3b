// hankaku-cli --undo: takes back the newest run on a folder from its journal.
#pragma once

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/journal_host.h"
#include "cli/stop_request.h"
#include "engine/file_system.h"

namespace hankaku {

// Returns the exit status: 0 when everything was restored, 1 when an item
// was not, 2 when there is no run to take back, its journal is damaged or
// not the user's own, or another run works on the folder. `jobs` threads
// restore, as many as a run would use; `stop`, when given, ends a wait for
// another run.
int Undo(const CliOptions& options, FileSystem& fs, Console& console, JournalHost& host,
         const StopRequest* stop, unsigned jobs);

}  // namespace hankaku
