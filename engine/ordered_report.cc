#include "engine/ordered_report.h"

namespace hankaku {

OrderedReport::OrderedReport(Reporter& reporter, Scheduler& scheduler, const PathSyntax& syntax)
    : reporter_(reporter), scheduler_(scheduler), path_(syntax), new_path_(syntax) {
  stack_.reserve(syntax.capacity / 2 + 1);  // a folder level takes two units at least
}

OrderedReport::Frame OrderedReport::RootFrame(EntryList& root) {
  path_.Assign(root.name);
  new_path_.Assign(root.name);
  const size_t name_pos = path_.AddSeparator();
  new_path_.AddSeparator();
  return Frame{&root, root.head, root.name.size(), name_pos, false, root.folders, 0};
}

OrderedReport::Frame OrderedReport::Enter(const Frame& frame, Entry& entry) {
  // Both paths hold the folder's old name: its contents are renamed first.
  for (PathBuilder* path : {&path_, &new_path_}) {
    path->Cut(frame.name_pos);
    path->Append(entry.name());
    path->AddSeparator();
  }
  const size_t length = frame.name_pos + entry.name().size();
  return Frame{entry.children, entry.children->head,    length, path_.size(),
               false,          entry.children->folders, 0};
}

void OrderedReport::NumberFolders(EntryList& root, bool listed_only) {
  const auto ready = [listed_only](const EntryList& list) {
    return !listed_only || list.listed.load(std::memory_order_acquire);
  };
  if (!numbering_started_) {
    if (!ready(root)) return;
    numbering_started_ = true;
    stack_.clear();
    stack_.push_back(RootFrame(root));
    NoteUntold(stack_.back(), /*is_root=*/true);
  }
  while (!stack_.empty()) {
    Frame& frame = stack_.back();
    // The scan put the folders first: the files after the last are skipped.
    if (frame.folders_left == 0) frame.node = nullptr;
    while (frame.node != nullptr && frame.node->entry->children == nullptr) {
      frame.node = frame.node->next;
    }
    if (frame.node == nullptr) {
      EntryList& list = *frame.list;
      list.order = order_++;
      if (list.count > 0 && scheduler_.threaded()) folders_.push_back(&list);
      stack_.pop_back();
      continue;
    }
    Entry& entry = *frame.node->entry;
    if (!ready(*entry.children)) return;
    frame.node = frame.node->next;
    --frame.folders_left;
    stack_.push_back(Enter(frame, entry));
    NoteUntold(stack_.back(), /*is_root=*/false);
  }
}

void OrderedReport::NoteUntold(const Frame& frame, bool is_root) {
  const EntryList& list = *frame.list;
  // The chosen folder's own error is the run's, not a report.
  const bool unreadable = !is_root && list.scan_error != FsError::kNone;
  if (!unreadable && list.skipped == nullptr) return;
  untold_.push_back({&list, std::u16string(path_.view().substr(0, frame.length)), unreadable});
}

std::vector<EntryList*> OrderedReport::ReportScan(EntryList& root) {
  NumberFolders(root, /*listed_only=*/false);
  for (const Untold& untold : untold_) {
    if (untold.unreadable) {
      ++tally_.failed;
      reporter_.FolderUnreadable(untold.folder.c_str(), untold.list->scan_error);
    }
    for (SkippedName* skipped = untold.list->skipped; skipped != nullptr; skipped = skipped->next) {
      ++tally_.skipped;
      reporter_.Skipped(untold.folder, skipped->name);
    }
  }
  untold_ = {};
  return std::move(folders_);
}

void OrderedReport::ReportRenames(EntryList& root) {
  stack_.clear();
  stack_.push_back(RootFrame(root));
  while (!stack_.empty()) {
    Frame& frame = stack_.back();
    if (frame.node == nullptr) {
      // Every outcome of the folder is out: no thread reads its plan any
      // more.
      frame.list->plan.reset();
      stack_.pop_back();
      continue;
    }
    Entry& entry = *frame.node->entry;
    // The contents first, while the folder still has its old name.
    if (!frame.entered && entry.children != nullptr && entry.children->head != nullptr) {
      frame.entered = true;
      stack_.push_back(Enter(frame, entry));
      continue;
    }
    const Outcome outcome = Wait(*frame.list, entry);
    if (outcome == Outcome::kFailed || outcome == Outcome::kRenamed) {
      // Entering a folder wrote beyond this level; the name is written again.
      path_.Cut(frame.name_pos);
      path_.Append(entry.name());
      const bool new_path = outcome == Outcome::kFailed || reporter_.ShowsNewPaths();
      Report(*frame.list, entry, outcome, new_path ? NewPath(frame) : nullptr);
    }
    frame.node = frame.node->next;
    ++frame.index;
    frame.entered = false;
  }
}

const char16_t* OrderedReport::NewPath(const Frame& frame) {
  // An entry renamed or failed has a new name in its folder's plan.
  std::u16string_view new_name;
  frame.list->plan->NewName(frame.index, new_name);
  // A name grown past the limit is reported as it would have been.
  new_path_.Cut(frame.name_pos);
  new_path_.Append(new_name);
  return new_path_.c_str();
}

Outcome OrderedReport::Wait(EntryList& list, Entry& entry) {
  if (draining_) return ReadOutcome(entry);
  for (;;) {
    const Outcome outcome = scheduler_.Await(list, entry);
    if (outcome != Outcome::kPending) return outcome;
    if (!scheduler_.threaded() || scheduler_.stopping()) break;
    reporter_.Progress(RunPhase::kRenaming, scheduler_.rename_steps());
  }
  // No rename starts any more. Once the threads have ended, whatever they
  // made is in the tree, and the rest of the walk only reports it.
  scheduler_.Halt();
  draining_ = true;
  return ReadOutcome(entry);
}

void OrderedReport::Report(const EntryList& list, Entry& entry, Outcome outcome,
                           const char16_t* new_path) {
  if (outcome == Outcome::kRenamed) {
    ++tally_.renamed;
    reporter_.Renamed(path_.c_str(), new_path);
  } else {
    ++tally_.failed;
    reporter_.RenameFailed(path_.c_str(), new_path, entry.error);
  }
  scheduler_.Reported(list);
  reporter_.Progress(RunPhase::kRenaming, scheduler_.rename_steps());
}

}  // namespace hankaku
