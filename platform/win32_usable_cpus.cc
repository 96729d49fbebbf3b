/*
 * Counts the set bits of the process's affinity mask: 0b1011 gives 3.
 */
#include <windows.h>

#include <bit>

#include "platform/usable_cpus.h"

namespace hankaku {

unsigned UsableCpus() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<uintptr_t>(process)));
  }
  // A zero mask also ends here, never as 0.
  return 1;
}

}  // namespace hankaku
