#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

#include "platform/thread_cpu_time.h"

namespace hankaku {

std::chrono::nanoseconds ThreadCpuTime() {
  timespec time;
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time) != 0) return std::chrono::nanoseconds(0);
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

std::chrono::nanoseconds ThreadReadyTime() {
#if defined(__linux__)
  // The second of the three numbers: nanoseconds waited on a run queue.
  // Opened for each read: a descriptor kept by each thread would come out
  // of what the run's budget leaves to the rest of the process.
  const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::chrono::nanoseconds(0);
  char text[96];
  const ssize_t length = read(fd, text, sizeof text - 1);
  close(fd);
  if (length <= 0) return std::chrono::nanoseconds(0);
  text[length] = '\0';
  unsigned long long running = 0;
  unsigned long long waiting = 0;
  if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(static_cast<int64_t>(waiting));
#else
  return std::chrono::nanoseconds(0);
#endif
}

std::chrono::nanoseconds ThreadCpuTimeStep() { return std::chrono::nanoseconds(0); }

}  // namespace hankaku
