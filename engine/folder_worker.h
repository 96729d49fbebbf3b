// What the work on one folder needs: the run-wide control every thread
// shares, and one thread's own file system, arena, path buffers, listing and
// counters.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arena.h"
#include "engine/file_system.h"
#include "engine/list_filler.h"
#include "engine/listing.h"
#include "engine/path_builder.h"
#include "engine/rename_journal.h"
#include "engine/run_control.h"
#include "engine/run_options.h"

namespace hankaku {

class EntryList;
struct Entry;

// Everything one thread uses for the folders it is given; nothing in it is
// shared with another thread, except the counters, which others only read.
class FolderWorker {
 public:
  FolderWorker(FileSystem& fs, RunControl& control);
  FolderWorker(const FolderWorker&) = delete;
  FolderWorker& operator=(const FolderWorker&) = delete;

  FileSystem& fs() { return fs_; }
  RunControl& control() { return control_; }
  const RunOptions& options() const { return control_.options(); }
  const PathSyntax& syntax() const { return syntax_; }
  Arena& arena() { return arena_; }

  // The path of the folder at hand, which WritePath writes; its users write
  // only past the folder's text.
  PathBuilder& path() { return path_; }
  // The rename pass builds each new path here: the same folder text as the
  // path, then the new name.
  PathBuilder& new_path() { return new_path_; }
  Listing& listing() { return listing_; }
  // What filling the folder at hand needs beside its list.
  ListFiller& filler() { return filler_; }
  // Room for one new name, the new names of one folder and where each
  // ends, as they are decided; the renames of one folder for the journal;
  // and this thread's lane in the journal. Kept from folder to folder, so
  // that their room is made once.
  std::u16string& new_name() { return new_name_; }
  std::u16string& planned_names() { return planned_names_; }
  std::vector<uint32_t>& planned_ends() { return planned_ends_; }
  std::vector<PlannedRename>& batch() { return batch_; }
  JournalLane& journal_lane() { return journal_lane_; }

  // Writes the path of the folder that `list` holds into path(), from the
  // names of the folders above it, and returns its length. The folders it
  // shares with the last path written are there already.
  size_t WritePath(const EntryList& list);
  // The path of the folder above the one WritePath wrote last: the start of
  // path(). Empty for the chosen folder.
  std::u16string_view ParentPath() const;
  // The same into both paths, unless they hold it already from the last
  // call: a folder renamed a slice at a time is not written anew for each
  // slice.
  size_t WritePaths(const EntryList& list);

  void CountScanned(size_t items) { Add(scanned_, items); }
  void CountRenameStep() { Add(rename_steps_, 1); }
  uint64_t scanned() const { return scanned_.load(std::memory_order_relaxed); }
  uint64_t rename_steps() const { return rename_steps_.load(std::memory_order_relaxed); }

 private:
  // Only this thread writes a counter, so no read-modify-write is needed.
  static void Add(std::atomic<uint64_t>& counter, uint64_t amount) {
    counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
  }

  FileSystem& fs_;
  RunControl& control_;
  const PathSyntax syntax_;
  Arena arena_;
  PathBuilder path_;
  PathBuilder new_path_;
  Listing listing_;
  ListFiller filler_;
  std::u16string new_name_;
  std::vector<const EntryList*> ancestors_;
  // The folders whose text path_ holds, from the chosen one down, and where
  // the text of each ends.
  struct WrittenFolder {
    const EntryList* list;
    size_t end;
  };
  std::vector<WrittenFolder> written_;
  const EntryList* paths_of_ = nullptr;  // whose path both buffers hold
  size_t paths_length_ = 0;
  std::vector<PlannedRename> batch_;
  std::u16string planned_names_;
  std::vector<uint32_t> planned_ends_;
  JournalLane journal_lane_;
  std::atomic<uint64_t> scanned_ = 0;
  std::atomic<uint64_t> rename_steps_ = 0;
};

}  // namespace hankaku
