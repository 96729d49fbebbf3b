// hankaku-cli without its platform: arguments in, exit status out.
#pragma once

#include <span>
#include <string>

#include "cli/console.h"
#include "engine/file_system.h"
#include "engine/normalizer.h"

namespace hankaku {

enum ExitStatus : int { kExitSuccess = 0, kExitFailures = 1, kExitUsage = 2 };

// `arguments` excludes the program name. `normalizer` composes names for
// --nfc; null when the platform has none.
int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console,
           const Normalizer* normalizer);

}  // namespace hankaku
