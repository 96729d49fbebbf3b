// The options of a run and the stop that any of its threads may call for.
#pragma once

#include <atomic>
#include <mutex>

#include "engine/fs_error.h"
#include "engine/run_options.h"

namespace hankaku {

class RunControl {
 public:
  explicit RunControl(const RunOptions& options) : options_(options) {}

  const RunOptions& options() const { return options_; }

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
  std::atomic<bool> halted_ = false;  // set by any thread, read by all
  mutable std::mutex mutex_;          // guards the two below
  FsError journal_error_ = FsError::kNone;
  bool out_of_memory_ = false;
};

}  // namespace hankaku
