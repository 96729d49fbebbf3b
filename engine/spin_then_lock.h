// Taking a lock that is held for moments only.
#pragma once

namespace hankaku {

// Tries `lock` for a little while before sleeping on it. The threads of a
// run take the scheduler's lock for every folder and slice, and the
// journal's for every batch, each held for well under a microsecond; waking
// a thread that went to sleep on one costs far more than that (tens of
// microseconds in a virtual machine), and a run lost more time to those
// wakes than to the waits themselves.
template <typename Lock>
void SpinThenLock(Lock& lock) {
  constexpr int kTries = 200;
  for (int i = 0; i < kTries; ++i) {
    if (lock.try_lock()) return;
  }
  lock.lock();
}

}  // namespace hankaku
