/*
 * Keeps device numbers in a fixed array filled from the front by compare-and-swap, so lookups take
 * no lock.
 */
#include "platform/refusal_memo.h"

namespace hankaku {

bool RefusalMemo::Contains(dev_t device) const {
  const std::uint64_t key = static_cast<std::uint64_t>(device) + 1;
  for (const auto& slot : slots_) {
    const std::uint64_t held = slot.load(std::memory_order_acquire);
    if (held == key) return true;
    if (held == 0) return false;  // slots fill in order and are never freed
  }
  return false;
}

void RefusalMemo::Remember(dev_t device) {
  const std::uint64_t key = static_cast<std::uint64_t>(device) + 1;
  for (auto& slot : slots_) {
    std::uint64_t held = 0;
    // A failed exchange loads the slot's value into `held`, so a device another thread has just
    // stored is recognised, not stored twice.
    if (slot.compare_exchange_strong(held, key, std::memory_order_acq_rel) || held == key) {
      any_.store(true, std::memory_order_release);
      return;
    }
  }
}

}  // namespace hankaku
