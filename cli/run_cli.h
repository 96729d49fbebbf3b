// hankaku-cli without its platform: arguments in, exit status out.
#pragma once

#include <span>
#include <string>

#include "cli/console.h"
#include "cli/journal_host.h"
#include "cli/stop_request.h"
#include "engine/file_system.h"
#include "engine/normalizer.h"

namespace hankaku {

enum ExitStatus : int { kExitSuccess = 0, kExitFailures = 1, kExitUsage = 2 };

// Threads of a run without --jobs, however many processors there are: more
// do not make runs faster on local disks (see docs/performance.md).
inline constexpr unsigned kDefaultJobsCap = 8;

// `arguments` excludes the program name. Journals are kept where `host`
// says. Once `stop` is requested, the run renames nothing more and RunCli
// returns the request's exit status. `normalizer` composes names for --nfc;
// null when the platform has none. `cpus` is how many processors the process
// may use.
int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console,
           JournalHost& host, const StopRequest* stop = nullptr,
           const Normalizer* normalizer = nullptr, unsigned cpus = 1);

}  // namespace hankaku
