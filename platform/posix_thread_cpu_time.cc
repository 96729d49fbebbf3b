/*
 * Reads the calling thread's CPU clock as one duration: 1 s and 500 ns give 1,000,000,500 ns.
 */
#include <time.h>

#include "platform/thread_cpu_time.h"

namespace hankaku {

std::chrono::nanoseconds ThreadCpuTime() {
  timespec time;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time) != 0) return std::chrono::nanoseconds(0);
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

}  // namespace hankaku
