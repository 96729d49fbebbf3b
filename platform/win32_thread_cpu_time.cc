#include <windows.h>

#include "platform/thread_cpu_time.h"

namespace hankaku {
namespace {

// FILETIME counts hundreds of nanoseconds.
std::chrono::nanoseconds Hundreds(const FILETIME& time) {
  const ULONGLONG hundreds =
      (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return std::chrono::nanoseconds(hundreds * 100);
}

}  // namespace

// Windows counts a thread's time at the clock's ticks, so one short task
// may show none and the next a whole tick: summed over many tasks, as the
// sizing does, the counts come right.
std::chrono::nanoseconds ThreadCpuTime() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
    return std::chrono::nanoseconds(0);
  }
  return Hundreds(kernel) + Hundreds(user);
}

}  // namespace hankaku
