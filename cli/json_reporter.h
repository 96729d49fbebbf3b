// Reports a run, or an undo, as JSON Lines on standard output for scripts
// (--json): one object per item, with its path before and after the whole
// run, then one summary object. What the person reads, on standard error,
// stays as it is without --json.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "cli/cli_reporter.h"
#include "cli/console.h"
#include "engine/file_system.h"
#include "engine/reporter.h"
#include "engine/run_conversion.h"
#include "engine/undo.h"

namespace hankaku {

// The items of a run in renaming order, each with the path it ends at once
// every folder above it has been renamed too. A folder is renamed after its
// contents, so the objects of a folder of FOLDER's (a child of FOLDER) wait
// until that folder's own outcome is known; each such folder's tree is
// written as soon as it is. The items the scan left out (skipped, unreadable
// folders) come last, once every folder above them has its final name.
class JsonRunReporter final : public Reporter {
 public:
  // `text` reports to standard error; `folder` is the run's folder as the
  // engine's paths begin with it.
  JsonRunReporter(Console& console, CliReporter& text, const PathSyntax& syntax,
                  std::u16string_view folder);

  void Renamed(const char16_t* old_path, const char16_t* new_path) override;
  void RenameFailed(const char16_t* old_path, const char16_t* new_path, FsError why) override;
  void Skipped(std::u16string_view folder, std::u16string_view name) override;
  void FolderUnreadable(const char16_t* path, FsError why) override;
  void Progress(RunPhase phase, uint64_t items) override;

  // Writes what is left: the objects still waiting, then the scan's.
  void Finish();

 private:
  enum class Status { kRenamed, kFailed, kSkipped, kUnreadable };
  struct Item {
    Status status;
    FsError why;
    std::u16string path;    // before the run
    std::u16string source;  // renamed: the new path under the old folder names
    std::u16string final;   // once known
    size_t matched = 0;     // scan items: the longest renamed folder above found
  };

  void Add(Item item);
  // Gives every waiting item its final path, deepest renamed folder first
  // found walking back, and writes them.
  void Flush();
  // A renamed folder's final path, for the scan's items beneath it.
  void Moved(const Item& folder);
  // The name of FOLDER's child that `path` lies in.
  std::u16string_view TopName(std::u16string_view path) const;
  void Write(const Item& item);

  Console& console_;
  CliReporter& text_;
  const PathSyntax syntax_;
  size_t names_at_;  // where the names beneath FOLDER begin in a path
  std::vector<Item> waiting_;
  std::vector<Item> scan_;
  std::vector<size_t> scan_by_path_;  // places in scan_, by path once the renames begin
  bool scan_sorted_ = false;
  std::u16string line_;
};

// The items of an undo in its order: restored (or not) with the path each
// had before the undo and the path it has after it.
class JsonUndoReporter final : public UndoReporter {
 public:
  // `text` reports to standard error.
  JsonUndoReporter(Console& console, UndoReporter& text, const PathSyntax& syntax)
      : console_(console), text_(text), syntax_(syntax) {}

  void Restored(const char16_t* new_path, const char16_t* old_path) override;
  void NotRestored(const char16_t* new_path, const char16_t* old_path, FsError why) override;

 private:
  // `after` is null for an item that is gone.
  void Write(bool restored, std::u16string_view before, const std::u16string* after, FsError why);
  // `path`, a path after the undo, as it was before: the undo restores a
  // folder before its contents, so the folders above it are known.
  std::u16string Before(std::u16string_view path) const;

  Console& console_;
  UndoReporter& text_;
  const PathSyntax syntax_;
  // Each restored item's path before the undo, by its path after it.
  std::unordered_map<std::u16string, std::u16string> restored_;
  std::u16string line_;
};

// The summary objects, after the items.
void WriteJsonRunSummary(Console& console, bool dry_run, const RunTally& tally,
                         std::u16string_view ended, std::u16string_view undo_command);
void WriteJsonUndoSummary(Console& console, bool dry_run, const UndoTally& tally);

}  // namespace hankaku
