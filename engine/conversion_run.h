// The state that one conversion run shares down the recursion of the scan
// and the rename pass: the file system and reporter, the tree's arena, the
// path buffers and the tallies.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arena.h"
#include "engine/file_system.h"
#include "engine/rename_journal.h"
#include "engine/reporter.h"

namespace hankaku {

class EntryList;
struct Entry;
class NameConversion;

struct RunTally {
  uint64_t renamed = 0;
  uint64_t failed = 0;   // renames that failed and folders that could not be read
  uint64_t skipped = 0;  // items beyond the path limit
};

// One folder's listing, held only until its entries are in the tree. Each
// name is copied straight into the tree's arena, where the entry made for it
// keeps it, so the names of a wide folder are not held twice.
class Listing final : public FolderVisitor {
 public:
  struct Item {
    char16_t* name;
    uint32_t length;
    bool is_folder;
    bool is_link;

    std::u16string_view view() const { return std::u16string_view(name, length); }
  };

  explicit Listing(Arena& arena) : arena_(arena) {}

  void Visit(const FolderItem& item) override;
  void Clear() { items_.clear(); }

  const std::vector<Item>& items() const { return items_; }

 private:
  Arena& arena_;
  std::vector<Item> items_;
};

class ConversionRun {
 public:
  // `conversion` null is the full-width ASCII conversion alone. Once `stop`
  // (if any) reads true, the run renames nothing more.
  ConversionRun(FileSystem& fs, Reporter& reporter, const std::atomic<bool>* stop = nullptr,
                const NameConversion* conversion = nullptr);

  FileSystem& fs() { return fs_; }
  Reporter& reporter() { return reporter_; }
  const PathSyntax& syntax() const { return syntax_; }
  Arena& arena() { return arena_; }
  const RunTally& tally() const { return tally_; }

  // The journal told of each folder's renames before they are made; null
  // for none.
  void set_journal(RenameJournal* journal) { journal_ = journal; }
  // The journal's refusal, after which no rename starts.
  FsError journal_error() const { return journal_error_; }

  // A path buffer of the syntax's capacity.
  char16_t* path() { return path_.data(); }
  // The rename pass builds each new path here: the same folder text as the
  // path buffer, then the converted name.
  char16_t* new_path() { return new_path_.data(); }
  Listing& listing() { return listing_; }
  // Folders found but not yet scanned, for every level of the recursion.
  std::vector<Entry*>& pending_folders() { return pending_folders_; }

  // Writes the separator after the folder text of `length` units in `path`
  // and returns where a name goes.
  size_t AppendSeparator(char16_t* path, size_t length) const;

  // Whether the run has been asked to stop; once it has, it stays stopped.
  bool StopRequested();
  bool stopped() const { return stopped_; }

  void CountScanned(size_t items);
  void ReportSkipped(std::u16string_view folder, std::u16string_view name);
  void ReportUnreadable(const char16_t* path, FsError error);
  // Whether the item `name` gets a new name.
  bool Converts(std::u16string_view name);
  // Decides the new name of the item at `old_path`, whose name starts at
  // `name_pos`, and renames it when the name changes: the one place where an
  // item's new name is decided. `new_path` holds the same text as `old_path`;
  // the new name is written over its name.
  void ConvertItem(const char16_t* old_path, char16_t* new_path, size_t name_pos);
  // Tells the journal every rename of `list`'s entries, in the folder whose
  // text is the first `length` units of `folder`. False when the journal
  // refused them: the run then renames nothing more.
  bool PlanRenames(EntryList& list, const char16_t* folder, size_t length);
  // Renames `old_path` to `new_path`, whose name starts at `name_pos`, and
  // reports the outcome; does nothing once the run is stopped.
  void RenameItem(const char16_t* old_path, const char16_t* new_path, size_t name_pos);

 private:
  void ReportFailed(const char16_t* old_path, const char16_t* new_path, FsError error);
  bool NameFits(std::u16string_view name) const;

  FileSystem& fs_;
  Reporter& reporter_;
  const PathSyntax syntax_;
  const NameConversion* conversion_;
  // The name a conversion gives, before it is known to fit the path buffer.
  std::u16string converted_;
  Arena arena_;
  std::u16string path_;
  std::u16string new_path_;
  Listing listing_;
  std::vector<Entry*> pending_folders_;
  const std::atomic<bool>* const stop_;
  bool stopped_ = false;
  RunTally tally_;
  RenameJournal* journal_ = nullptr;
  FsError journal_error_ = FsError::kNone;
  // One batch for the journal: the entries that convert, their new names
  // (one after another in plan_text_) and the views of both.
  std::u16string plan_text_;
  std::vector<std::pair<size_t, size_t>> plan_names_;  // start and length in plan_text_
  std::vector<Entry*> plan_entries_;
  std::vector<PlannedRename> plan_;
  uint64_t scanned_ = 0;
  uint64_t rename_steps_ = 0;
};

}  // namespace hankaku
