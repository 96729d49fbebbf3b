#include "engine/ordered_report.h"

namespace hankaku {

OrderedReport::OrderedReport(Reporter& reporter, Scheduler& scheduler, const PathSyntax& syntax)
    : reporter_(reporter), scheduler_(scheduler), walk_(syntax), new_path_(syntax) {}

void OrderedReport::ReportScan(const std::vector<SerialOrder::LeftOut>& left_out) {
  for (const SerialOrder::LeftOut& folder : left_out) {
    if (folder.unreadable) {
      ++tally_.failed;
      reporter_.FolderUnreadable(folder.folder.c_str(), folder.list->scan_error());
    }
    for (SkippedName* skipped = folder.list->skipped; skipped != nullptr; skipped = skipped->next) {
      ++tally_.skipped;
      reporter_.Skipped(folder.folder, skipped->name.view());
    }
  }
}

void OrderedReport::ReportRenames(EntryList& root) {
  walk_.Start(root);
  while (!walk_.done()) {
    TreeWalk::Frame& frame = walk_.top();
    if (frame.node == nullptr) {
      // Every outcome of the folder is out: no thread reads its plan any
      // more. Where the report read none of it, the renames freed it.
      if (scheduler_.control().ReportReadsNewNames(frame.list->rename_failed)) {
        frame.list->plan.reset();
      }
      walk_.Leave();
      continue;
    }
    Entry& entry = *frame.node;
    // The contents first, while the folder still has its old name.
    if (!frame.entered && entry.children != nullptr && entry.children->head != nullptr) {
      walk_.Enter();
      continue;
    }
    const Outcome outcome = Wait(*frame.list, entry);
    if (outcome == Outcome::kFailed || outcome == Outcome::kRenamed) {
      const bool new_path = outcome == Outcome::kFailed || reporter_.ShowsNewPaths();
      Report(*frame.list, entry, outcome, new_path ? NewPath() : nullptr);
    }
    walk_.Step();
  }
}

const char16_t* OrderedReport::NewPath() {
  // An entry renamed or failed has a new name in its folder's plan. One
  // grown past the limit is reported as it would have been.
  const TreeWalk::Frame& frame = walk_.top();
  EntryList& list = *frame.list;
  // The parts before the entry's are passed: no thread reads them any more.
  while (!list.plan->Holds(frame.index)) list.plan = std::move(list.plan->next);
  std::u16string_view new_name;
  list.plan->NewName(frame.index, new_name);
  new_path_.Assign(walk_.folder_path());
  new_path_.Join(new_name);
  return new_path_.c_str();
}

Outcome OrderedReport::Wait(EntryList& list, Entry& entry) {
  if (draining_) return ReadOutcome(entry);
  for (;;) {
    const Outcome outcome = scheduler_.Await(list, entry);
    if (outcome != Outcome::kPending) return outcome;
    // With threads, a pending outcome means another round, with progress told in between, until
    // the run is stopping.
    if (!scheduler_.threaded() || scheduler_.stopping()) break;
    reporter_.Progress(RunPhase::kRenaming, scheduler_.rename_steps());
  }
  // No rename starts any more. Once the threads have ended, whatever they
  // made is in the tree, and the rest of the walk only reports it.
  scheduler_.Halt();
  // Later calls no longer wait. The outcome is read afresh because a rename may have finished
  // between the last Await and the end of Halt.
  draining_ = true;
  return ReadOutcome(entry);
}

void OrderedReport::Report(const EntryList& list, Entry& entry, Outcome outcome,
                           const char16_t* new_path) {
  const char16_t* old_path = walk_.EntryPath();
  if (outcome == Outcome::kRenamed) {
    ++tally_.renamed;
    reporter_.Renamed(old_path, new_path);
  } else {
    ++tally_.failed;
    reporter_.RenameFailed(old_path, new_path, entry.error());
  }
  scheduler_.Reported(list);
  reporter_.Progress(RunPhase::kRenaming, scheduler_.rename_steps());
}

}  // namespace hankaku
