// Taking a lock that is held for moments only.
#pragma once

namespace hankaku {

// Takes `lock`; with `cpus_to_spare` (see RunOptions), tries it for a while
// before sleeping on it. Waking a thread that went to sleep on a lock costs
// far more than such a lock is held, most of all in a virtual machine, but
// trying only pays while the holder has a CPU of its own to finish on.
template <typename Lock>
void TryThenLock(Lock& lock, bool cpus_to_spare) {
  // Enough for a lock held for well under a microsecond.
  const int tries = cpus_to_spare ? 200 : 0;
  for (int i = 0; i < tries; ++i) {
    if (lock.try_lock()) return;
  }
  lock.lock();
}

}  // namespace hankaku
