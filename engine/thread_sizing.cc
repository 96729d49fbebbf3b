#include "engine/thread_sizing.h"

#include <algorithm>
#include <cstdint>

namespace hankaku {
namespace {

// The workers grow only while they wait at least this many times as long as
// they compute. Waiting for a CPU looks like waiting too: this much of it
// means more than four threads ready to run on each CPU, far beyond what a
// run on a local disk meets (its threads are as many as the CPUs).
constexpr int64_t kWaitPerCpu = 3;
// At most this many times the workers at a time, so that a short spell of
// waiting does not start a hundred threads at once.
constexpr int64_t kMostGrowth = 4;

}  // namespace

unsigned GrowWhileWaiting::Workers(const WorkSample& sample) const {
  const int64_t workers = sample.workers;
  const int64_t busy = sample.busy.count();
  const int64_t cpu = sample.cpu.count();
  if (workers >= most_ || sample.queued <= sample.idle || busy - cpu < kWaitPerCpu * cpu) {
    return sample.workers;
  }
  // No more than would keep the CPUs busy at the share of its time that a
  // task computes, nor than the queued work gives a folder each.
  const int64_t keep_cpus_busy = cpu > 0 ? cpus_ * busy / cpu : most_;
  const int64_t take_queued = workers + static_cast<int64_t>(sample.queued - sample.idle);
  const int64_t wanted =
      std::min({static_cast<int64_t>(most_), kMostGrowth * workers, keep_cpus_busy, take_queued});
  return static_cast<unsigned>(std::max(workers, wanted));
}

}  // namespace hankaku
