/*
 * Counts the processors in the affinity mask on Linux; elsewhere, or when that fails, those
 * online.
 */
#include <sched.h>
#include <unistd.h>

#include "platform/usable_cpus.h"

namespace hankaku {

unsigned UsableCpus() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
#endif
  // sysconf gives -1 on failure, which becomes 1 below.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

}  // namespace hankaku
