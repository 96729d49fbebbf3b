// The command line's thread sizing: more threads only while the workers
// mostly wait, take little of the CPUs between them, and queued work finds
// no idle thread; never beyond its most, what keeps the CPUs busy, or what
// the queue can give work to.
#include "engine/thread_sizing.h"

#include <gtest/gtest.h>

#include <iterator>

namespace hankaku {
namespace {

using std::chrono::microseconds;

std::chrono::nanoseconds NoClock() { return std::chrono::nanoseconds(0); }

// Workers at their tasks for `busy` in all, `cpu` of it on a CPU, within a
// sample of 10 ms.
WorkSample Sample(unsigned workers, unsigned idle, size_t queued, long busy, long cpu,
                  long elapsed = 10000) {
  return {workers, idle, queued, microseconds(busy), microseconds(cpu), microseconds(elapsed)};
}

TEST(GrowWhileWaitingTest, GrowsOnlyWhileTheWorkersMostlyWaitForQueuedWork) {
  constexpr unsigned kMost = 128;
  constexpr unsigned kCpus = 12;
  const struct Case {
    const char* what;
    WorkSample sample;
    unsigned expected;
  } cases[] = {
      // A local disk: the calls are the kernel's work, CPU time.
      {"computing", Sample(12, 0, 500, 1200, 1000), 12},
      // Two CPUs, a worker more than they hold: a third of the time waiting
      // for a CPU is no reason for more.
      {"waiting for a CPU", Sample(2, 0, 500, 300, 200), 2},
      {"waiting three times as long as computing", Sample(12, 0, 500, 400, 100), 48},
      {"waiting a little less", Sample(12, 0, 500, 399, 100), 12},
      // A loaded machine: the workers wait for the CPUs, and take 1.5 of the
      // 12 between them, an eighth; a little less is a share's.
      {"taking an eighth of the CPUs", Sample(12, 0, 500, 60000, 15000), 12},
      {"taking a little less", Sample(12, 0, 500, 60000, 14999), 48},
      // A share: the calls wait for the server; four times the workers at
      // most at a time.
      {"waiting on a share", Sample(12, 0, 500, 20000, 100), 48},
      {"near the most", Sample(100, 0, 500, 20000, 100), kMost},
      {"at the most", Sample(kMost, 0, 500, 20000, 100), kMost},
      {"no CPU time told", Sample(12, 0, 500, 20000, 0), 48},
      // What the queue holds, idle threads take first.
      {"nothing queued", Sample(12, 0, 0, 20000, 100), 12},
      {"idle threads take the queue", Sample(12, 5, 5, 20000, 100), 12},
      {"a few more than the idle take", Sample(12, 5, 8, 20000, 100), 15},
      // No more than would keep the 12 CPUs busy at the share of their time
      // the tasks compute: 240 at a twentieth, 60 at a fifth.
      {"computing a twentieth", Sample(100, 0, 500, 2000, 100), kMost},
      {"computing a fifth", Sample(40, 0, 500, 500, 100), 60},
  };
  for (const Case& c : cases) {
    // Asked once before with the same sample: a spell of one sample's
    // waiting grows nothing.
    GrowWhileWaiting sizing(kMost, kCpus, &NoClock);
    EXPECT_EQ(sizing.most(), kMost);
    EXPECT_EQ(sizing.Workers(c.sample), c.sample.workers) << c.what;
    EXPECT_EQ(sizing.Workers(c.sample), c.expected) << c.what;
  }
}

// Where the clock counts at ticks, a sample spans eight of them; where it
// counts exactly, a few of a share's round trips.
TEST(GrowWhileWaitingTest, ASampleSpansEightStepsOfTheClock) {
  EXPECT_EQ(GrowWhileWaiting(128, 12, &NoClock).least_sample(), std::chrono::milliseconds(5));
  EXPECT_EQ(GrowWhileWaiting(128, 12, &NoClock, std::chrono::microseconds(15625)).least_sample(),
            std::chrono::milliseconds(125));
}

// Waiting must last two samples running: one between samples of computing
// starts no thread.
TEST(GrowWhileWaitingTest, OnlyWaitingTwoSamplesRunningGrows) {
  const WorkSample computing = Sample(12, 0, 500, 1200, 1000);
  const WorkSample waiting = Sample(12, 0, 500, 20000, 100);
  GrowWhileWaiting sizing(128, 12, &NoClock);
  const struct {
    const WorkSample* sample;
    unsigned expected;
  } asks[] = {{&waiting, 12}, {&computing, 12}, {&waiting, 12}, {&waiting, 48},
              {&waiting, 48}, {&computing, 12}, {&waiting, 12}, {&waiting, 48}};
  for (size_t i = 0; i < std::size(asks); ++i) {
    EXPECT_EQ(sizing.Workers(*asks[i].sample), asks[i].expected) << "ask " << i;
  }
}

}  // namespace
}  // namespace hankaku
