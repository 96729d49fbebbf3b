#include "engine/run_control.h"

namespace hankaku {

void RunControl::JournalFailed(FsError error) {
  std::lock_guard lock(mutex_);
  if (journal_error_ == FsError::kNone) journal_error_ = error;
  halted_.store(true, std::memory_order_relaxed);
}

void RunControl::OutOfMemory() {
  std::lock_guard lock(mutex_);
  out_of_memory_ = true;
  halted_.store(true, std::memory_order_relaxed);
}

FsError RunControl::journal_error() const {
  std::lock_guard lock(mutex_);
  return journal_error_;
}

bool RunControl::out_of_memory() const {
  std::lock_guard lock(mutex_);
  return out_of_memory_;
}

}  // namespace hankaku
