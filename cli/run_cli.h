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

// `arguments` excludes the program name. Journals are kept where `host`
// says. Once `stop` is requested, the run renames nothing more and RunCli
// returns the request's exit status. `normalizer` composes names for --nfc;
// null when the platform has none.
int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console,
           JournalHost& host, const StopRequest* stop = nullptr,
           const Normalizer* normalizer = nullptr);

}  // namespace hankaku
