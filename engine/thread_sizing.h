// How many threads a run works on when the user has not fixed the number:
// it starts with as many as the CPUs give, and a policy looks at what the
// work has cost since it last looked and says how many there should be.
// On a local disk the calls are the kernel's work, CPU time, and more
// threads than CPUs gain nothing; on a share the threads mostly wait for
// the server, and more of them finish sooner.
#pragma once

#include <algorithm>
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
  // The time that passed meanwhile.
  std::chrono::nanoseconds elapsed{0};
};

class ThreadSizing {
 public:
  virtual ~ThreadSizing() = default;

  // The most workers a run may have.
  virtual unsigned most() const = 0;
  // The CPU time the calling thread has taken so far.
  virtual std::chrono::nanoseconds ThreadCpuTime() const = 0;
  // How long a sample lasts at least: a clock that counts at its ticks must
  // have counted many for a sample to tell computing from waiting.
  virtual std::chrono::nanoseconds least_sample() const { return {}; }
  // How many workers the run is to have after `sample`, which follows the
  // sample of the ask before: from its workers to most(); a run never ends
  // a thread before its end. One sizing serves one run.
  virtual unsigned Workers(const WorkSample& sample) = 0;
};

// The command line's sizing: more threads while the workers spend most of
// their time waiting, take little of the machine's CPUs between them, and
// there is work queued that no idle thread takes, two samples running (a
// spell of waiting for a lock of the run's own, such as the journal's as
// the renames start, passes); never more than would keep the CPUs busy at
// the CPU time a task takes.
class GrowWhileWaiting final : public ThreadSizing {
 public:
  using Clock = std::chrono::nanoseconds (*)();

  // Up to `most` workers on a machine of `cpus` CPUs; `clock` is the
  // platform's CPU time of the calling thread, which counts in steps of
  // `clock_step` (zero where it counts exactly).
  GrowWhileWaiting(unsigned most, unsigned cpus, Clock clock,
                   std::chrono::nanoseconds clock_step = {})
      : most_(most),
        cpus_(cpus),
        clock_(clock),
        least_sample_(
            std::max<std::chrono::nanoseconds>(kLeastSample, kStepsASample * clock_step)) {}

  unsigned most() const override { return most_; }
  std::chrono::nanoseconds ThreadCpuTime() const override { return clock_(); }
  std::chrono::nanoseconds least_sample() const override { return least_sample_; }
  unsigned Workers(const WorkSample& sample) override;

 private:
  // A sample spans this many of the clock's steps at least, and a few of a
  // share's round trips: the tasks that make no call at all (a folder whose
  // renames wait for a subfolder's) do not make a sample of their own.
  static constexpr int kStepsASample = 8;
  static constexpr std::chrono::milliseconds kLeastSample{5};

  const unsigned most_;
  const unsigned cpus_;
  const Clock clock_;
  const std::chrono::nanoseconds least_sample_;
  bool waited_before_ = false;  // whether the sample before called for more
};

}  // namespace hankaku
