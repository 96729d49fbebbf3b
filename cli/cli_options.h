// The command line of hankaku-cli.
#pragma once

#include <span>
#include <string>

namespace hankaku {

struct CliOptions {
  bool dry_run = false;
  bool quiet = false;
  // Each printed path ends with NUL instead of a line end.
  bool null_ends = false;
  // Folders on another file system than FOLDER are renamed, not entered.
  bool one_file_system = false;
  bool kana = false;
  bool nfc = false;
  bool help = false;
  bool version = false;
  bool undo = false;        // take back the newest run on the folder
  bool no_journal = false;  // run without recording a way back
  bool wait = false;        // wait for another run on the folder to end
  bool json = false;        // JSON Lines on standard output
  unsigned jobs = 0;        // 0 for the default
  unsigned max_jobs = 0;    // the most a run without --jobs grows to; 0 for the default
  std::u16string folder;
};

struct ParsedArguments {
  CliOptions options;
  std::u16string error;  // empty when the arguments are valid
};

// `arguments` excludes the program name.
ParsedArguments ParseArguments(std::span<const std::u16string> arguments);

// Drops trailing separators from `folder`, except one that is all there is
// ("/" stays "/"), so that the engine joins names with a single separator.
std::u16string TrimTrailingSeparators(std::u16string folder, char16_t separator);

// The most threads --jobs and --max-jobs accept; more is a mistake, not a
// wish.
inline constexpr unsigned kMaxJobs = 1024;

// The usage line, what --help shows after it, and what --version shows (the
// version, then copyright and licence as GNU tools give them): UTF-8, in the
// user's language.
std::string UsageText();
std::string HelpText();
std::string VersionText();

}  // namespace hankaku
