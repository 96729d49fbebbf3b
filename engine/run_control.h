// The options of a run and the stop that any of its threads may call for.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/fs_error.h"
#include "engine/run_options.h"

namespace hankaku {

class RunControl {
 public:
  // `report_shows_new_paths`: whether the report shows the new path of
  // every rename (see Reporter::ShowsNewPaths), or only of the failures.
  explicit RunControl(const RunOptions& options, bool report_shows_new_paths = true)
      : options_(options), report_shows_new_paths_(report_shows_new_paths) {}

  const RunOptions& options() const { return options_; }

  // Whether the report reads a folder's new names once its renames are
  // done: only where it shows them, or where one failed. Otherwise the
  // thread that made the folder's last rename frees them, which keeps them
  // no longer than the renames last, and off the reporting thread.
  bool ReportReadsNewNames(bool folder_had_a_failure) const {
    return report_shows_new_paths_ || folder_had_a_failure;
  }

  // Whether no new rename may start: the front end asked to stop, or a
  // thread met an error that ends the run.
  bool stopping() const {
    return halted_.load(std::memory_order_relaxed) ||
           (options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed));
  }
  bool asked_to_stop() const {
    return options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed);
  }

  // The journal could not record a batch or a failure: nothing more is
  // renamed.
  void JournalFailed(FsError error);
  // A thread ran out of memory: nothing more is renamed.
  void OutOfMemory();

  FsError journal_error() const;
  bool out_of_memory() const;

 private:
  const RunOptions& options_;
  const bool report_shows_new_paths_;
  std::atomic<bool> halted_ = false;  // set by any thread, read by all
  mutable std::mutex mutex_;          // guards the two below
  FsError journal_error_ = FsError::kNone;
  bool out_of_memory_ = false;
};

}  // namespace hankaku
