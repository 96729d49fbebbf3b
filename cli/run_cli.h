// hankaku-cli without its platform: arguments in, exit status out.
#pragma once

#include <span>
#include <string>

#include "cli/console.h"
#include "engine/file_system.h"

namespace hankaku {

enum ExitStatus : int { kExitSuccess = 0, kExitFailures = 1, kExitUsage = 2 };

// Threads of a run without --jobs, however many processors there are: more
// do not make runs faster on local disks (see docs/performance.md).
inline constexpr unsigned kDefaultJobsCap = 8;

// `arguments` excludes the program name; `cpus` is how many processors the
// process may use.
int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console,
           unsigned cpus);

}  // namespace hankaku
