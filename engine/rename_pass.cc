// Renaming the entries of one folder, each folder's contents before it.
#include "engine/rename_pass.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "engine/decide_new_name.h"
#include "engine/entry_list.h"
#include "engine/folder_worker.h"
#include "engine/utf8_names.h"

namespace hankaku {
namespace {

// Decides the new names of the `count` entries from `node` on, the first of
// them number `first`, into a part of the plan put in `slot`; `node` ends
// past them.
NamePlan& DecidePart(std::unique_ptr<NamePlan>& slot, FolderWorker& worker, Entry*& node,
                     uint32_t first, uint32_t count) {
  auto part = std::make_unique<NamePlan>();
  part->first = first;
  part->count = count;
  // Gathered in the worker's room, then copied to the part at their size.
  std::u16string& names = worker.planned_names();
  names.clear();
  std::u16string& new_name = worker.new_name();
  std::vector<uint32_t>& ends = worker.planned_ends();
  ends.clear();
  for (uint32_t i = 0; i < count; ++i, node = node->next) {
    if (DecideNewName(worker.options(), node->name(), new_name)) names.append(new_name);
    ends.push_back(static_cast<uint32_t>(names.size()));
  }
  if (!names.empty()) {
    part->names = names;
    part->ends = ends;
  }
  slot = std::move(part);
  return *slot;
}

uint32_t PartEntries(const EntryList& list, uint32_t first) {
  return std::min(NamePlan::kPartEntries, list.count - first);
}

// Decides the new names of the list's first entries, once, or of them all
// for the run's journal, which it tells every rename they will get: the
// plan keeps them for the renames and for the report. False when the
// journal refuses, which stops the run.
bool PlanBatch(EntryList& list, FolderWorker& worker, std::u16string_view folder) {
  RenameJournal* journal = worker.options().journal;
  const uint32_t decided = journal != nullptr ? list.count : PartEntries(list, 0);
  std::unique_ptr<NamePlan>* slot = &list.plan;
  Entry* node = list.head;
  for (uint32_t first = 0; first < decided; first += NamePlan::kPartEntries) {
    slot = &DecidePart(*slot, worker, node, first, PartEntries(list, first)).next;
  }
  list.planned = list.plan.get();
  if (journal == nullptr) return true;
  // The batch points into the plan's names.
  std::vector<PlannedRename>& batch = worker.batch();
  batch.clear();
  node = list.head;
  for (const NamePlan* part = list.plan.get(); part != nullptr; part = part->next.get()) {
    for (uint32_t index = part->first; index < part->first + part->count; ++index) {
      std::u16string_view planned;
      if (part->NewName(index, planned)) batch.push_back({node->name(), planned});
      node = node->next;
    }
  }
  if (batch.empty()) return true;
  // The nearest folder on the way up that holds a batch written already
  // (a subfolder's, or a neighbour's beneath a folder above), whichever
  // thread wrote it: the batch names its folder from it.
  JournalLane& lane = worker.journal_lane();
  uint32_t up = 0;
  for (const EntryList* at = &list; at != nullptr; at = at->parent, ++up) {
    if (const uint32_t near = at->journal_near.load(std::memory_order_acquire); near != 0) {
      lane.near_batch = near;
      lane.near_up = up;
      break;
    }
  }
  if (const FsError error = journal->Planned(lane, folder, batch); error != FsError::kNone) {
    worker.control().JournalFailed(error);
    return false;
  }
  for (EntryList* at = &list; at != nullptr && lane.written != 0; at = at->parent) {
    at->journal_near.store(lane.written, std::memory_order_release);
  }
  return true;
}

// The new name of the entry at the list's place, from the part of the plan
// that holds it, which is decided now when the plan does not reach it yet;
// false when it keeps its name.
bool NewNameAt(EntryList& list, FolderWorker& worker, std::u16string_view& out) {
  NamePlan* part = list.planned;
  while (!part->Holds(list.rename_index)) {
    const uint32_t first = part->first + part->count;
    if (part->next == nullptr) {
      Entry* node = list.rename_at;
      DecidePart(part->next, worker, node, first, PartEntries(list, first));
    }
    part = part->next.get();
  }
  list.planned = part;
  return part->NewName(list.rename_index, out);
}

bool NameFits(const PathSyntax& syntax, std::u16string_view name) {
  if (!syntax.name_limit_in_utf8) return name.size() <= syntax.name_limit;
  // No unit takes more than three bytes, so most names need no count.
  return name.size() * 3 <= syntax.name_limit || EncodedNameLength(name) <= syntax.name_limit;
}

// Whether the item at `path` is `untouchable` or a folder on the way to it.
bool OnTheWayTo(std::u16string_view untouchable, std::u16string_view path, char16_t separator) {
  return untouchable.starts_with(path) &&
         (untouchable.size() == path.size() || untouchable[path.size()] == separator);
}

// Renames `old_path` to `new_name` in its folder `in`, whose path ends at
// `name_pos`, through `new_path`, which holds the same folder text.
FsError RenameItem(FolderWorker& worker, FolderRef in, const PathBuilder& old_path,
                   PathBuilder& new_path, size_t name_pos, std::u16string_view new_name) {
  if (const std::u16string_view untouchable = worker.options().untouchable;
      !untouchable.empty() && OnTheWayTo(untouchable, old_path.view(), worker.syntax().separator)) {
    return FsError::kHoldsJournals;
  }
  // A name that grew past the path limit is never cut to fit: the item keeps
  // its name.
  if (name_pos + new_name.size() >= worker.syntax().capacity) return FsError::kNameTooLong;
  new_path.Cut(name_pos);
  new_path.Append(new_name);
  // "．" and "．．" convert to names that mean this folder and its parent;
  // they are never handed to the file system.
  if (new_name == u"." || new_name == u"..") return FsError::kInvalidName;
  // Checked here rather than left to the file system, so that a dry run
  // predicts it.
  if (!NameFits(worker.syntax(), new_name)) return FsError::kNameTooLong;
  return worker.fs().Rename(in, old_path.c_str(), new_path.c_str(), name_pos);
}

}  // namespace

SliceEnd RenameEntries(EntryList& list, FolderWorker& worker, uint32_t max_renames) {
  PathBuilder& path = worker.path();
  PathBuilder& new_path = worker.new_path();
  const size_t length = worker.WritePaths(list);
  path.Cut(length);
  new_path.Cut(length);
  // Only names are written after the folder's text, which stays where it is:
  // a path that fits never makes the builder's room anew.
  const std::u16string_view folder(path.c_str(), length);
  const size_t name_pos = path.AddSeparator();
  new_path.AddSeparator();
  // The file system reaches the folder through what it kept from the
  // listing, where it kept it.
  const FolderRef in{folder, list.kept};

  if (!list.rename_started) {
    list.rename_started = true;
    list.rename_at = list.head;
    list.rename_index = 0;
    if (!PlanBatch(list, worker, folder)) return SliceEnd::kStopped;
  }
  uint32_t renames = 0;
  // The scan built only paths that fit the buffer; new names are checked.
  for (Entry* node = list.rename_at; node != nullptr; node = node->next, ++list.rename_index) {
    list.rename_at = node;
    Entry& entry = *node;
    if (entry.children != nullptr && !entry.children->AllRenamed()) return SliceEnd::kBlocked;
    std::u16string_view new_name;
    if (!NewNameAt(list, worker, new_name)) {
      PublishOutcome(entry, Outcome::kKept);
      continue;
    }
    if (worker.control().stopping()) return SliceEnd::kStopped;
    if (renames == max_renames) return SliceEnd::kYield;
    ++renames;
    path.Cut(name_pos);
    path.Append(entry.name());
    const FsError failure = RenameItem(worker, in, path, new_path, name_pos, new_name);
    entry.set_error(failure);
    worker.CountRenameStep();
    RenameJournal* journal = worker.options().journal;
    if (failure != FsError::kNone) list.rename_failed = true;
    if (failure != FsError::kNone && journal != nullptr) {
      const FsError error = journal->Failed(folder, {entry.name(), new_name}, failure);
      if (error != FsError::kNone) worker.control().JournalFailed(error);
    }
    // The last use of the plan by this thread: once the list's last outcome
    // is out, the report may free it.
    PublishOutcome(entry, failure == FsError::kNone ? Outcome::kRenamed : Outcome::kFailed);
  }
  list.rename_at = nullptr;
  // The last outcome is out: where the report reads no new name, the plan
  // goes now (its read of the folder's outcomes is all the report does).
  if (!worker.control().ReportReadsNewNames(list.rename_failed)) list.plan.reset();
  // Its contents were done before it, and its own rename is its parent's.
  worker.fs().FinishedRenamesIn(in);
  if (list.kept != kNotKept) {
    worker.fs().ReleaseFolder(list.kept);
    list.kept = kNotKept;
  }
  list.renamed.store(true, std::memory_order_release);
  return SliceEnd::kDone;
}

}  // namespace hankaku
