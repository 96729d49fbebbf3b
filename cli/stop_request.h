// A request to end a run early, made by the platform's signal or console
// control handler and read by the run between renames.
#pragma once

#include <atomic>

namespace hankaku {

// Set from a signal handler, so only lock-free atomics are touched.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

struct StopRequest {
  std::atomic<bool> requested{false};
  // What the process exits with once the run has stopped: 128 + the signal.
  std::atomic<int> exit_status{0};
};

}  // namespace hankaku
