/*
 * Turns the host's answer to a lock request into an exit status, printing one error message
 * through the reporter for each kind of failure. A free lock ends it at once without output;
 * otherwise an interrupted wait, a busy folder and all other errors are told apart in that order.
 */
#include "cli/folder_lock_cli.h"

#include "cli/localized.h"
#include "cli/run_cli.h"

namespace hankaku {

int LockFolderOrSay(JournalHost& host, const std::u16string& state, const std::u16string& absolute,
                    const CliOptions& options, const StopRequest* stop, CliReporter& reporter,
                    LockedFor locked_for, std::unique_ptr<FolderLock>& lock) {
  // Without a StopRequest the host gets a null flag, so no stop can be asked of a wait.
  const FsError error = host.LockFolder(state, absolute, options.wait,
                                        stop != nullptr ? &stop->requested : nullptr, lock);
  if (error == FsError::kNone) return kExitSuccess;
  const bool run = locked_for == LockedFor::kRun;
  // Tested before the plain kBusy case, which would advise --wait to a user whose wait was just
  // stopped.
  if (error == FsError::kBusy && stop != nullptr && stop->requested.load()) {
    reporter.Error(
        Localized(run ? N_("stopped while waiting for the other run on '{1}'; nothing was renamed")
                      : N_("stopped while waiting for the other run on '{1}'; nothing was "
                           "restored"),
                  {absolute}));
    // The stop request supplies this status, so the caller can tell an interrupted wait from the
    // kExitUsage of the other failures.
    return stop->exit_status.load();
  }
  if (error == FsError::kBusy) {
    reporter.Error(Localized(run ? N_("another run or undo is working on '{1}'; nothing was "
                                      "renamed (--wait waits for it to end)")
                                 : N_("another run or undo is working on '{1}'; nothing was "
                                      "restored (--wait waits for it to end)"),
                             {absolute}));
    return kExitUsage;
  }
  // TRANSLATORS: {1} is the folder of the run, {2} the state folder that
  // keeps its lock, {3} the reason.
  reporter.Error(Localized(run ? N_("cannot lock '{1}' in '{2}': {3}; nothing was renamed")
                               : N_("cannot lock '{1}' in '{2}': {3}; nothing was restored"),
                           {absolute, state, LocalizedReason(error)}));
  return kExitUsage;
}

}  // namespace hankaku
