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

// Threads of a run without --jobs, however many processors there are: past
// it runs on local disks gain little or nothing (see docs/performance.md).
inline constexpr unsigned kDefaultJobsCap = 12;
// The most threads such a run grows to while its threads mostly wait for
// the file system, as on a share: past it, the floor itself gains little on
// a link of 2 to 10 ms a call (see docs/performance.md).
inline constexpr unsigned kDefaultMostJobs = 128;

// How a platform turns FOLDER as typed into the text its run starts from,
// readying its file system for that folder. Without one, trailing
// separators are dropped and the file system finds out the rest.
class FolderResolver {
 public:
  virtual ~FolderResolver() = default;
  // The folder text of the run; or, when FOLDER cannot be converted, an
  // empty text and the message in `error`.
  virtual std::u16string Resolve(const std::u16string& typed, std::u16string& error) = 0;
};

// `arguments` excludes the program name. Journals are kept where `host`
// says. Once `stop` is requested, the run renames nothing more and RunCli
// returns the request's exit status. `normalizer` composes names for --nfc;
// null when the platform has none. `cpus` is how many processors the process
// may use. `resolver` readies FOLDER, for a run and for its undo alike.
int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console,
           JournalHost& host, const StopRequest* stop = nullptr,
           const Normalizer* normalizer = nullptr, unsigned cpus = 1,
           FolderResolver* resolver = nullptr);

}  // namespace hankaku
