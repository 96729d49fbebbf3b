#include "engine/undo.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "engine/dry_run_file_system.h"
#include "engine/path_builder.h"
#include "engine/text.h"
#include "engine/worker_team.h"

namespace hankaku {
namespace {

// Paths of items that are no longer where a path names them: each entry
// maps an item's path to where the item is, and so every path beneath it.
class PathMap {
 public:
  explicit PathMap(char16_t separator) : separator_(separator) {}

  void Add(std::u16string from, std::u16string to) { map_[std::move(from)] = std::move(to); }

  // `path` with its longest mapped prefix replaced.
  std::u16string Resolve(std::u16string_view path) const {
    std::u16string resolved;
    return Resolve(path, resolved) ? resolved : std::u16string(path);
  }
  // The same into `resolved`; false when no prefix of `path` is mapped.
  bool Resolve(std::u16string_view path, std::u16string& resolved) const {
    for (size_t end = path.size(); !map_.empty();) {
      const auto found = map_.find(std::u16string(path.substr(0, end)));
      if (found != map_.end()) {
        resolved = found->second + std::u16string(path.substr(end));
        return true;
      }
      if (end == 0 || (end = path.rfind(separator_, end - 1)) == std::u16string_view::npos) break;
    }
    return false;
  }

 private:
  const char16_t separator_;
  std::map<std::u16string, std::u16string> map_;
};

bool IsPlainName(std::u16string_view name, char16_t separator) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(std::u16string{separator, u'/', 0}) == std::u16string_view::npos;
}

// Whether every name of the relative `folder` is one a run could have
// walked through.
bool IsPlainFolder(std::u16string_view folder, char16_t separator) {
  if (folder.empty()) return true;
  for (size_t start = 0;;) {
    const size_t end = folder.find(separator, start);
    const size_t length = end == std::u16string_view::npos ? end : end - start;
    if (!IsPlainName(folder.substr(start, length), separator)) return false;
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

size_t Depth(std::u16string_view folder, char16_t separator) {
  return folder.empty() ? 0 : 1 + std::count(folder.begin(), folder.end(), separator);
}

std::u16string FailureKey(std::u16string_view folder, std::u16string_view old_name,
                          std::u16string_view new_name) {
  std::u16string key(folder);
  key.append(1, 0).append(old_name).append(1, 0).append(new_name);
  return key;
}

// One batch's outcomes, kept until its level is reported: the folder's path
// as the renames see it, where it is not the journal's (an item above was
// left with its new name), and for each rename tried, its place in the
// batch and how it went.
struct BatchOutcome {
  struct Tried {
    uint32_t rename;
    FsError error;
  };
  std::u16string moved_base;
  std::vector<Tried> tried;
};

// What every batch of an undo reads, and nothing changes while a level's
// batches are restored.
struct UndoPlan {
  const PackedJournal& journal;
  const char16_t* folder;
  size_t folder_length;
  PathSyntax syntax;
  std::set<std::u16string> failed;  // FailureKey of each rename that failed in the run
  PathMap stayed;  // items left with their new names: their contents' paths lead there
};

// The path of the folder of `batch` as the journal has it, into `path`;
// the folder itself, relative, into `folder`.
void JournalPath(const UndoPlan& plan, size_t batch, PathBuilder& path, std::u16string& folder) {
  plan.journal.Folder(batch, folder);
  path.Assign(plan.folder);
  if (!folder.empty()) path.Join(folder);
}

// Restores one batch on `fs`, its renames in reverse.
void RestoreBatch(const UndoPlan& plan, size_t batch, FileSystem& fs, BatchOutcome& outcome) {
  const PathSyntax& syntax = plan.syntax;
  std::u16string folder;
  std::vector<RenameView> renames;
  plan.journal.Renames(batch, renames);
  PathBuilder old_path(syntax), new_path(syntax);
  JournalPath(plan, batch, old_path, folder);
  outcome.moved_base.clear();
  std::u16string base(old_path.view());
  if (plan.stayed.Resolve(base, outcome.moved_base)) base = outcome.moved_base;
  outcome.tried.clear();
  const bool plain_folder = IsPlainFolder(folder, syntax.separator);
  for (size_t index = renames.size(); index-- > 0;) {
    const auto [old_name, new_name] = renames[index];
    if (!plan.failed.empty() && plan.failed.contains(FailureKey(folder, old_name, new_name))) {
      continue;
    }
    old_path.Assign(base);
    old_path.Join(old_name);
    new_path.Assign(base);
    new_path.Join(new_name);
    const size_t name_pos = old_path.size() - old_name.size();
    // A new name no run can give ("." from "．", say) is a rename the run
    // refused: a kill between the batch and its failure record leaves it
    // planned and never made.
    if (!IsPlainName(new_name, syntax.separator)) continue;
    FsError error = FsError::kNone;
    if (!plain_folder || !IsPlainName(old_name, syntax.separator)) {
      error = FsError::kInvalidName;
    } else if (std::max(old_path.size(), new_path.size()) - plan.folder_length >= syntax.capacity) {
      // The run counted its paths from the folder as it was typed, which
      // may be shorter than the spelling the undo was given: only what lies
      // beneath the folder is bounded.
      error = FsError::kNameTooLong;
    } else {
      // The no-replace rename refuses an old name in use, whoever holds
      // it, so an item whose old and new names both exist stays as it is.
      error = fs.Rename({}, new_path.c_str(), old_path.c_str(), name_pos);
      // No new name: never renamed (a run killed before it got here) or
      // renamed back already, which is nothing to do; or gone altogether,
      // as it is taken to be where the old name cannot be looked up.
      if (error == FsError::kNotFound && fs.Exists({}, old_path.c_str()) == FsError::kNone) {
        continue;
      }
    }
    outcome.tried.push_back({static_cast<uint32_t>(index), error});
  }
}

// Tells what one batch's restore did, in the order it did it, and keeps the
// paths of the items left alone for the levels beneath.
void ReportBatch(UndoPlan& plan, size_t batch, const BatchOutcome& outcome, UndoReporter& reporter,
                 UndoTally& tally) {
  if (outcome.tried.empty()) return;
  std::vector<RenameView> renames;
  plan.journal.Renames(batch, renames);
  PathBuilder old_path(plan.syntax), new_path(plan.syntax);
  std::u16string base = outcome.moved_base;
  if (base.empty()) {
    std::u16string folder;
    JournalPath(plan, batch, old_path, folder);
    base = old_path.view();
  }
  for (const BatchOutcome::Tried& tried : outcome.tried) {
    const auto [old_name, new_name] = renames[tried.rename];
    old_path.Assign(base);
    old_path.Join(old_name);
    new_path.Assign(base);
    new_path.Join(new_name);
    if (tried.error == FsError::kNone) {
      ++tally.restored;
      reporter.Restored(new_path.c_str(), old_path.c_str());
      continue;
    }
    ++tally.not_restored;
    reporter.NotRestored(new_path.c_str(), old_path.c_str(), tried.error);
    if (tried.error != FsError::kNotFound && tried.error != FsError::kInvalidName &&
        tried.error != FsError::kNameTooLong) {
      plan.stayed.Add(std::u16string(old_path.view()), std::u16string(new_path.view()));
      if (tried.error != FsError::kAlreadyExists) ++tally.may_pass;
    }
  }
}

// The batches of each depth, shallowest first, by folder; the batches of
// one folder (a journal written by hand may hold more than one) are one
// task, so that no two threads work in the same folder.
struct Level {
  std::vector<size_t> batches;
  std::vector<size_t> tasks;  // where each task's batches begin in `batches`

  size_t task_end(size_t task) const {
    return task + 1 < tasks.size() ? tasks[task + 1] : batches.size();
  }
};

std::vector<Level> Levels(const PackedJournal& journal, char16_t separator) {
  // Each batch's depth, and the batches of each depth in journal order.
  std::vector<std::pair<size_t, size_t>> order;  // depth, batch
  order.reserve(journal.batches());
  std::u16string folder;
  for (size_t batch = 0; batch < journal.batches(); ++batch) {
    journal.Folder(batch, folder);
    order.emplace_back(Depth(folder, separator), batch);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Level> levels;
  // The folders of one depth at a time, whole, one after the other in
  // `folders`; where each begins in `starts`.
  std::u16string folders;
  std::vector<size_t> starts;
  for (size_t first = 0; first < order.size();) {
    size_t end = first;
    while (end < order.size() && order[end].first == order[first].first) ++end;
    size_t units = 0;
    for (size_t place = first; place < end; ++place)
      units += journal.folder_length(order[place].second);
    folders.clear();
    folders.reserve(units);
    starts.clear();
    for (size_t place = first; place < end; ++place) {
      starts.push_back(folders.size());
      journal.Folder(order[place].second, folder);
      folders += folder;
    }
    starts.push_back(folders.size());
    const auto folder_at = [&](size_t place) {
      return std::u16string_view(folders).substr(starts[place], starts[place + 1] - starts[place]);
    };
    // By folder within a depth: the journal's order of folders is the order
    // the run's threads happened to finish them in, and the output must not
    // depend on it. The batches of one folder keep their order, which is the
    // run's: one thread at a time renames in a folder.
    std::vector<size_t> places(end - first);
    std::iota(places.begin(), places.end(), 0);
    std::stable_sort(places.begin(), places.end(),
                     [&](size_t a, size_t b) { return folder_at(a) < folder_at(b); });
    Level& level = levels.emplace_back();
    level.batches.reserve(places.size());
    for (size_t i = 0; i < places.size(); ++i) {
      // Sorted, a folder's batches stand together.
      if (i == 0 || folder_at(places[i]) != folder_at(places[i - 1])) {
        level.tasks.push_back(level.batches.size());
      }
      level.batches.push_back(order[first + places[i]].second);
    }
    first = end;
  }
  return levels;
}

}  // namespace

UndoTally UndoRun(const PackedJournal& journal, const char16_t* folder, FileSystem& fs,
                  UndoReporter& reporter, bool dry_run, unsigned jobs) {
  UndoTally tally;
  if (const FsError error = fs.Confine(folder); error != FsError::kNone) {
    tally.folder_error = error;
    return tally;
  }
  UndoPlan plan{journal,     folder, TextLength(folder),
                fs.syntax(), {},     PathMap(fs.syntax().separator)};
  for (const JournalFailure& failure : journal.failures) {
    plan.failed.insert(FailureKey(failure.folder, failure.old_name, failure.new_name));
  }
  const std::vector<Level> levels = Levels(journal, plan.syntax.separator);

  // A dry run sees the tree as the restores so far would have left it.
  DryRunFileSystem preview(fs);
  WorkerTeam team(dry_run ? preview : fs,
                  levels.size() > 1 || (!levels.empty() && levels[0].tasks.size() > 1) ? jobs : 1);
  std::vector<BatchOutcome> outcomes;
  for (const Level& level : levels) {
    outcomes.resize(level.batches.size());
    team.Run(level.tasks.size(), [&](size_t task, size_t worker) {
      for (size_t place = level.tasks[task]; place < level.task_end(task); ++place) {
        RestoreBatch(plan, level.batches[place], team.fs(worker), outcomes[place]);
      }
    });
    for (size_t place = 0; place < level.batches.size(); ++place) {
      ReportBatch(plan, level.batches[place], outcomes[place], reporter, tally);
    }
  }
  return tally;
}

UndoTally UndoRun(const Journal& journal, const char16_t* folder, FileSystem& fs,
                  UndoReporter& reporter, bool dry_run, unsigned jobs) {
  return UndoRun(PackedJournal::From(journal), folder, fs, reporter, dry_run, jobs);
}

}  // namespace hankaku
