// The lock that keeps runs and undos on one folder apart, as the command
// line takes it: at once, or waiting with --wait, saying why not.
#pragma once

#include <memory>
#include <string>

#include "cli/cli_options.h"
#include "cli/cli_reporter.h"
#include "cli/journal_host.h"
#include "cli/stop_request.h"

namespace hankaku {

// What the lock is taken for, which its messages say was not done.
enum class LockedFor { kRun, kUndo };

// Takes the lock of the folder `absolute`, kept in the state folder
// `state`, into `lock`: kExitSuccess, or the exit status once the console
// has been told why not and that nothing was renamed (or restored).
int LockFolderOrSay(JournalHost& host, const std::u16string& state, const std::u16string& absolute,
                    const CliOptions& options, const StopRequest* stop, CliReporter& reporter,
                    LockedFor locked_for, std::unique_ptr<FolderLock>& lock);

}  // namespace hankaku
