// How far the printed record of a run may lag behind the disk (the journal
// lags behind nothing): renames made but not yet reported, beyond which no
// thread takes up a folder but the one the caller waits for. A kill -9
// loses at most this many lines more than a serial run would, plus a slice
// for each thread, and the renames of the folders whose chains decide the
// run's end, which are made as soon as they can be and not counted here:
// the run cannot end before them. The outcomes wait in the tree, not in
// buffers, so the bound costs no memory.
#pragma once

#include <atomic>
#include <cstdint>

namespace hankaku {

class ReportLag {
 public:
  // As wide as it is because the caller often waits for a wide folder
  // renamed one item after another: within a narrower bound the other
  // threads stand idle until it is done.
  static constexpr uint64_t kLimit = 65536;

  // Renames counted against the bound; under the scheduler's lock.
  void Made(uint64_t renames) { made_ += renames; }
  // Whether the bound is reached; under the scheduler's lock.
  bool Lagging() const { return made_ - reported_.load(std::memory_order_relaxed) >= kLimit; }
  // A thread found the bound reached and holds back.
  void HoldBack() { held_back_.store(true, std::memory_order_relaxed); }
  // One more rename counted against the bound is reported, on the calling
  // thread; true when the threads held back are to get going again, which
  // is well before the caller runs out of outcomes to report.
  bool Reported() {
    const uint64_t reported = reported_.fetch_add(1, std::memory_order_relaxed) + 1;
    return reported % kResumeEvery == 0 && held_back_.load(std::memory_order_relaxed);
  }
  // The threads held back are woken; under the scheduler's lock.
  void Resume() { held_back_.store(false, std::memory_order_relaxed); }

 private:
  static constexpr uint64_t kResumeEvery = kLimit / 4;

  uint64_t made_ = 0;                   // the scheduler's lock guards it
  std::atomic<uint64_t> reported_ = 0;  // written by the calling thread alone
  std::atomic<bool> held_back_ = false;
};

}  // namespace hankaku
