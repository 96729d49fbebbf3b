#include <windows.h>

#include <cstdint>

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
// may show none and the next a whole tick: summed over many ticks, as the
// sizing does (see ThreadCpuTimeStep), the counts come right.
std::chrono::nanoseconds ThreadCpuTime() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
    return std::chrono::nanoseconds(0);
  }
  return Hundreds(kernel) + Hundreds(user);
}

std::chrono::nanoseconds ThreadCpuTimeStep() {
  DWORD adjustment = 0;
  DWORD increment = 0;
  BOOL disabled = FALSE;
  // A 64th of a second, as Windows has it unless told otherwise.
  if (!GetSystemTimeAdjustment(&adjustment, &increment, &disabled) || increment == 0) {
    increment = 156250;
  }
  return std::chrono::nanoseconds(static_cast<int64_t>(increment) * 100);
}

}  // namespace hankaku
