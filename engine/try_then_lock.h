// Taking a lock that is held for moments only.
#pragma once

namespace hankaku {

// Enough tries for a lock held for well under a microsecond.
inline constexpr int kShortLockTries = 200;

// Takes `lock`, trying it up to `tries` times before sleeping on it. Waking
// a thread that went to sleep on a lock costs far more than such a lock is
// held (tens of microseconds in a virtual machine), but trying only pays
// while the holder has a CPU of its own to finish on.
template <typename Lock>
void TryThenLock(Lock& lock, int tries) {
  for (int i = 0; i < tries; ++i) {
    if (lock.try_lock()) return;
  }
  lock.lock();
}

}  // namespace hankaku
