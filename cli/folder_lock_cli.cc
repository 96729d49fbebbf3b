#include "cli/folder_lock_cli.h"

#include "cli/run_cli.h"

namespace hankaku {

int LockFolderOrSay(JournalHost& host, const std::u16string& state, const std::u16string& absolute,
                    const CliOptions& options, const StopRequest* stop, CliReporter& reporter,
                    std::u16string_view done, std::unique_ptr<FolderLock>& lock) {
  const FsError error = host.LockFolder(state, absolute, options.wait,
                                        stop != nullptr ? &stop->requested : nullptr, lock);
  if (error == FsError::kNone) return kExitSuccess;
  const std::u16string nothing = u"; nothing was " + std::u16string(done);
  if (error == FsError::kBusy && stop != nullptr && stop->requested.load()) {
    reporter.Error(u"stopped while waiting for the other run on '" + absolute + u"'" + nothing);
    return stop->exit_status.load();
  }
  if (error == FsError::kBusy) {
    reporter.Error(u"another run or undo is working on '" + absolute + u"'" + nothing +
                   u" (--wait waits for it to end)");
    return kExitUsage;
  }
  std::u16string message = u"cannot lock '" + absolute + u"' in '" + state + u"': ";
  AppendReason(error, message);
  reporter.Error(message + nothing);
  return kExitUsage;
}

}  // namespace hankaku
