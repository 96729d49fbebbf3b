// The journal of one run, written ahead of its renames: a header with the
// chosen folder, then one record per folder's batch, each in a single
// append, and a record for each rename that failed.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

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
  // finds it again, `device` the file system it is on, where known.
  FsError Begin(std::u16string_view absolute_folder, std::optional<uint64_t> device = std::nullopt);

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
  // How many leading units of `folder` a batch takes from an earlier
  // folder: the folders the two share, whole.
  size_t SharedUnits(std::u16string_view earlier, std::u16string_view folder) const;
  // The batch written last that shares the most folders with `folder`, and
  // how many units; 0 and 0 when none shares any.
  std::pair<uint64_t, size_t> NearestWritten(std::u16string_view folder) const;
  // Appends `record`; a batch's gets its number in `batch`.
  FsError Write(const std::string& record, uint64_t* batch = nullptr);

  JournalFile& file_;
  const std::u16string run_folder_;
  const char16_t separator_;
  const bool cpus_to_spare_;
  mutable std::mutex mutex_;           // one record at a time reaches the file
  FsError error_;                      // guarded by mutex_
  std::atomic<uint64_t> batches_ = 0;  // written by the holder of mutex_
  // The folders of the batches written last, by any thread, and their
  // numbers (0 for none yet): as many as make a journal about as long on
  // twelve threads as on one, searched at every batch.
  struct Written {
    uint64_t batch = 0;
    std::u16string folder;
  };
  static constexpr size_t kWrittenKept = 16;
  mutable std::mutex written_mutex_;
  std::array<Written, kWrittenKept> written_;  // guarded by written_mutex_
  size_t next_written_ = 0;                    // guarded by written_mutex_
};

}  // namespace hankaku
