#include "engine/run_conversion.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/entry_list.h"
#include "engine/folder_worker.h"
#include "engine/ordered_report.h"
#include "engine/scheduler.h"
#include "engine/serial_order.h"
#include "engine/text.h"

namespace hankaku {
namespace {

// Ends the threads' work before the tree they work on goes, however the run
// ends.
class HaltOnExit {
 public:
  explicit HaltOnExit(Scheduler& scheduler) : scheduler_(scheduler) {}
  ~HaltOnExit() { scheduler_.Halt(); }
  HaltOnExit(const HaltOnExit&) = delete;
  HaltOnExit& operator=(const HaltOnExit&) = delete;

 private:
  Scheduler& scheduler_;
};

RunSummary Convert(const char16_t* folder, FileSystem& fs, Reporter& reporter,
                   const RunOptions& options, std::optional<OrderedReport>& report) {
  const size_t length = TextLength(folder);
  if (length == 0) return {RunStatus::kNoFolder};
  const PathSyntax syntax = fs.syntax();
  if (length >= syntax.capacity) return {RunStatus::kFolderTooLong};
  if (const FsError error = fs.Confine(folder); error != FsError::kNone) {
    return {RunStatus::kFolderUnreadable, error};
  }

  RunControl control(options, reporter.ShowsNewPaths());
  Scheduler scheduler(fs, control, options.jobs);
  const std::u16string root_text(folder, length);
  EntryList root(scheduler.arena(), nullptr, root_text);
  const HaltOnExit halt(scheduler);

  // Scan: the whole tree is read before the first rename, so running out of
  // memory while reading it renames nothing. The folders are numbered in
  // serial renaming order as they are listed.
  report.emplace(reporter, scheduler, syntax);
  SerialOrder order(syntax);
  scheduler.ScanTree(root, [&] {
    order.Follow(root);
    reporter.Progress(RunPhase::kScanning, scheduler.scanned());
  });
  if (control.out_of_memory()) throw std::bad_alloc();
  if (root.scan_error() != FsError::kNone) return {RunStatus::kFolderUnreadable, root.scan_error()};

  // Plan: the rest of the folders numbered, what the scan left out told.
  order.Finish(root);
  report->ReportScan(order.TakeLeftOut());
  // A stopped scan holds only part of the tree: nothing of it is renamed.
  if (control.asked_to_stop()) return {RunStatus::kInterrupted, FsError::kNone, report->tally()};

  // Rename and report: the threads rename in the order the scheduler
  // chooses, the report tells each outcome in serial renaming order.
  scheduler.StartRenames(order.TakeFolders());
  report->ReportRenames(root);

  // Walking a finished tree again only to destroy it would cost the run a
  // cache miss for every folder, on one thread, after its last rename.
  if (root.AllRenamed()) root.LeaveListsToArena();

  RunSummary summary{RunStatus::kCompleted, FsError::kNone, report->tally()};
  if (control.out_of_memory()) {
    summary.status = RunStatus::kOutOfMemory;
  } else if (const FsError error = control.journal_error(); error != FsError::kNone) {
    summary.status = RunStatus::kJournalFailed;
    summary.folder_error = error;
  } else if (report->cut_short() && control.asked_to_stop()) {
    summary.status = RunStatus::kInterrupted;
  }
  return summary;
}

}  // namespace

RunSummary RunConversion(const char16_t* folder, FileSystem& fs, Reporter& reporter,
                         const RunOptions& options) {
  // The scan allocates the tree, and it ends before the first rename, so
  // running out of memory then leaves the disk as it was; the renames
  // allocate only each folder's plan of new names, and the tally says what
  // was renamed should that, or a front end's reporter, run out.
  std::optional<OrderedReport> report;
  try {
    return Convert(folder, fs, reporter, options, report);
  } catch (const std::bad_alloc&) {
    RunSummary summary{RunStatus::kOutOfMemory};
    if (report) summary.tally = report->tally();
    return summary;
  }
}

}  // namespace hankaku
