// How many threads a run works on when the user has not fixed the number:
// it starts with as many as the CPUs give, and a policy looks at what the
// work has cost since it last looked and says how many there should be.
// On a local disk the calls are the kernel's work, CPU time, and more
// threads than CPUs gain nothing; on a share the threads mostly wait for
// the server, and more of them finish sooner.
#pragma once

#include <chrono>
#include <cstddef>

namespace hankaku {

// The work of a run's workers since the policy was last asked.
struct WorkSample {
  unsigned workers = 0;  // the threads working on the run
  unsigned idle = 0;     // of them, those waiting for work now
  size_t queued = 0;     // folders waiting for a thread: to list, or ready to rename
  // The workers' time at their tasks (listing a folder, a slice of renames),
  // summed, and of it the time their threads ran on a CPU.
  std::chrono::nanoseconds busy{0};
  std::chrono::nanoseconds cpu{0};
};

class ThreadSizing {
 public:
  virtual ~ThreadSizing() = default;

  // The most workers a run may have.
  virtual unsigned most() const = 0;
  // The CPU time the calling thread has taken so far.
  virtual std::chrono::nanoseconds ThreadCpuTime() const = 0;
  // How many workers the run is to have after `sample`: from its workers
  // to most(); a run never ends a thread before its end.
  virtual unsigned Workers(const WorkSample& sample) const = 0;
};

// The command line's sizing: more threads while the workers spend most of
// their time waiting and there is work queued that no idle thread takes,
// never more than would keep the CPUs busy at the CPU time a task takes.
class GrowWhileWaiting final : public ThreadSizing {
 public:
  using Clock = std::chrono::nanoseconds (*)();

  // Up to `most` workers on a machine of `cpus` CPUs; `clock` is the
  // platform's CPU time of the calling thread.
  GrowWhileWaiting(unsigned most, unsigned cpus, Clock clock)
      : most_(most), cpus_(cpus), clock_(clock) {}

  unsigned most() const override { return most_; }
  std::chrono::nanoseconds ThreadCpuTime() const override { return clock_(); }
  unsigned Workers(const WorkSample& sample) const override;

 private:
  const unsigned most_;
  const unsigned cpus_;
  const Clock clock_;
};

}  // namespace hankaku
