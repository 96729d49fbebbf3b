#include "engine/thread_sizing.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace hankaku {
namespace {

// The workers grow only while they wait, for anything but a CPU, at least
// this many times as long as they compute. Where the system does not tell
// the waiting for a CPU, it looks like waiting too: this much of it means
// more than four threads ready to run on each CPU, far beyond what a run on
// a local disk meets (its threads are as many as the CPUs).
constexpr int64_t kWaitPerCpu = 3;
// Workers that would take more than this share of the CPUs between them,
// were they all at work, do the work of a local disk, whose waiting is for
// the CPUs, the kernel's locks and their own: more of them would only wait
// longer. (On a share, a hundred threads take a CPU or two at most.)
constexpr int64_t kCpusShare = 8;
// At most this many times the workers at a time, so that a short spell of
// waiting does not start a hundred threads at once.
constexpr int64_t kMostGrowth = 4;

}  // namespace

unsigned GrowWhileWaiting::Workers(const WorkSample& sample) {
  const int64_t workers = sample.workers;
  const int64_t busy = sample.busy.count();
  const int64_t cpu = sample.cpu.count();
  const bool waiting = workers < most_ && sample.queued > sample.idle &&
                       busy - cpu - sample.ready.count() >= kWaitPerCpu * cpu &&
                       workers * cpu * kCpusShare < cpus_ * busy;
  if (!std::exchange(waited_before_, waiting) || !waiting) return sample.workers;
  // No more than the queued work gives a folder each.
  const int64_t take_queued = workers + static_cast<int64_t>(sample.queued - sample.idle);
  return static_cast<unsigned>(
      std::min({static_cast<int64_t>(most_), kMostGrowth * workers, take_queued}));
}

}  // namespace hankaku
