// The file systems, by device number, that have refused an operation once,
// so that it need not be tried again on them.
#pragma once

#include <sys/types.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace hankaku {

// Lock-free, and safe to use from several threads at once: a run's threads
// share one memo, and reading it is the hot path of every rename. It holds a
// few devices (a run meets few file systems); a device that finds no room is
// simply not remembered, which costs time and nothing else.
class RefusalMemo {
 public:
  // True until the first device is remembered: then nothing needs to know
  // which file system it is on.
  bool empty() const { return !any_.load(std::memory_order_acquire); }
  bool Contains(dev_t device) const;
  void Remember(dev_t device);

  static constexpr size_t kCapacity = 16;

 private:
  // Each slot holds a device number plus one; 0 is a free slot.
  std::array<std::atomic<std::uint64_t>, kCapacity> slots_{};
  std::atomic<bool> any_{false};
};

}  // namespace hankaku
