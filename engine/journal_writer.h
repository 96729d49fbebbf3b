// The journal of one run, written ahead of its renames: a header with the
// chosen folder, then one record per folder's batch, each in a single
// append, and a record for each rename that failed.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/file_system.h"
#include "engine/journal_store.h"
#include "engine/rename_journal.h"

namespace hankaku {

class JournalWriter final : public RenameJournal {
 public:
  // `run_folder` is the folder text the run is given, which begins every
  // folder path the run passes to Planned; the journal keeps those paths
  // relative to it. With `cpus_to_spare` (see RunOptions), a thread tries
  // the lock on the file for a while before it sleeps on it.
  JournalWriter(JournalFile& file, std::u16string_view run_folder, const PathSyntax& syntax,
                bool cpus_to_spare = false);

  // Writes the header; `absolute_folder` is the chosen folder as an undo
  // finds it again.
  FsError Begin(std::u16string_view absolute_folder);

  FsError Planned(JournalLane& lane, std::u16string_view folder,
                  std::span<const PlannedRename> renames) override;
  FsError Failed(std::u16string_view folder, const PlannedRename& rename, FsError why) override;

  // Batches written so far; none means the journal records nothing.
  uint64_t batches() const { return batches_; }
  // The first write that failed; every later call fails with it too.
  FsError error() const {
    const std::lock_guard lock(mutex_);
    return error_;
  }

 private:
  std::u16string_view Relative(std::u16string_view folder) const;
  // How many leading units of `folder` a batch takes from the lane's last
  // folder: the folders the two share, whole.
  size_t SharedUnits(std::u16string_view last, std::u16string_view folder) const;
  FsError Write(const std::string& record);

  JournalFile& file_;
  const std::u16string run_folder_;
  const char16_t separator_;
  const bool cpus_to_spare_;
  mutable std::mutex mutex_;  // one record at a time reaches the file
  FsError error_;             // guarded by mutex_
  std::atomic<uint64_t> batches_ = 0;
  std::atomic<uint32_t> lanes_ = 0;
};

}  // namespace hankaku
