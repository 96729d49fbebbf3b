// The command line's thread sizing: more threads only while the workers
// mostly wait and queued work finds no idle thread, never beyond its most,
// what keeps the CPUs busy, or what the queue can give work to.
#include "engine/thread_sizing.h"

#include <gtest/gtest.h>

namespace hankaku {
namespace {

using std::chrono::microseconds;

std::chrono::nanoseconds NoClock() { return std::chrono::nanoseconds(0); }

TEST(GrowWhileWaitingTest, GrowsOnlyWhileTheWorkersMostlyWaitForQueuedWork) {
  constexpr unsigned kMost = 128;
  constexpr unsigned kCpus = 12;
  const struct Case {
    const char* what;
    WorkSample sample;
    unsigned expected;
  } cases[] = {
      // A local disk: the calls are the kernel's work, CPU time.
      {"computing", {12, 0, 500, microseconds(1200), microseconds(1000)}, 12},
      // Two CPUs, a worker more than they hold: a third of the time waiting
      // for a CPU is no reason for more.
      {"waiting for a CPU", {2, 0, 500, microseconds(300), microseconds(200)}, 2},
      {"waiting three times as long as computing",
       {12, 0, 500, microseconds(400), microseconds(100)},
       48},
      {"waiting a little less", {12, 0, 500, microseconds(399), microseconds(100)}, 12},
      // A share: the calls wait for the server; four times the workers at
      // most at a time.
      {"waiting on a share", {12, 0, 500, microseconds(20000), microseconds(100)}, 48},
      {"near the most", {100, 0, 500, microseconds(20000), microseconds(100)}, kMost},
      {"at the most", {kMost, 0, 500, microseconds(20000), microseconds(100)}, kMost},
      {"no CPU time told", {12, 0, 500, microseconds(20000), microseconds(0)}, 48},
      // What the queue holds, idle threads take first.
      {"nothing queued", {12, 0, 0, microseconds(20000), microseconds(100)}, 12},
      {"idle threads take the queue", {12, 5, 5, microseconds(20000), microseconds(100)}, 12},
      {"a few more than the idle take", {12, 5, 8, microseconds(20000), microseconds(100)}, 15},
      // No more than would keep the 12 CPUs busy at 5% computing: 240.
      {"computing a twentieth", {100, 0, 500, microseconds(2000), microseconds(100)}, kMost},
      {"computing a fifth", {40, 0, 500, microseconds(500), microseconds(100)}, 60},
  };
  const GrowWhileWaiting sizing(kMost, kCpus, &NoClock);
  EXPECT_EQ(sizing.most(), kMost);
  for (const Case& c : cases) {
    EXPECT_EQ(sizing.Workers(c.sample), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace hankaku
