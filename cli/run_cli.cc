#include "cli/run_cli.h"

#include "cli/cli_options.h"
#include "cli/cli_reporter.h"
#include "engine/dry_run_file_system.h"
#include "engine/run_conversion.h"
#include "version.h"

namespace hankaku {
namespace {

constexpr char16_t kVersion[] = u"hankaku-cli " HANKAKU_VERSION "\n";

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

int Convert(const CliOptions& options, FileSystem& fs, Console& console) {
  const std::u16string folder = TrimTrailingSeparators(options.folder, fs.syntax().separator);
  DryRunFileSystem dry_run(fs);
  FileSystem& target = options.dry_run ? static_cast<FileSystem&>(dry_run) : fs;
  CliReporter reporter(console, options.quiet, options.dry_run);
  const RunSummary summary = RunConversion(folder.c_str(), target, reporter);
  reporter.EndProgress();

  switch (summary.status) {
    case RunStatus::kCompleted:
      break;
    case RunStatus::kNoFolder:  // the arguments never give an empty folder
    case RunStatus::kFolderTooLong:
      reporter.Error(u"'" + options.folder + u"': path too long");
      return kExitUsage;
    case RunStatus::kFolderUnreadable:
      reporter.Error(u"cannot read folder '" + options.folder + u"': " +
                     Ascii(Describe(summary.folder_error)));
      return kExitUsage;
    case RunStatus::kOutOfMemory:
      reporter.Error(summary.tally.renamed == 0
                         ? u"out of memory while reading the folder tree; nothing was renamed"
                         : u"out of memory after " + Number(summary.tally.renamed) +
                               u" renames; run again to finish");
      return kExitFailures;
  }
  const RunTally& tally = summary.tally;
  reporter.Error(Number(tally.renamed) + (options.dry_run ? u" to rename, " : u" renamed, ") +
                 Number(tally.failed) + (options.dry_run ? u" would fail, " : u" failed, ") +
                 Number(tally.skipped) + u" skipped");
  return tally.failed == 0 && tally.skipped == 0 ? kExitSuccess : kExitFailures;
}

}  // namespace

int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console) {
  const ParsedArguments parsed = ParseArguments(arguments);
  int status = kExitSuccess;
  if (!parsed.error.empty()) {
    console.Err(u"hankaku-cli: " + parsed.error + u"\n" + Ascii(kUsageLine) +
                u"Try 'hankaku-cli --help' for more.\n");
    status = kExitUsage;
  } else if (parsed.options.help) {
    console.Out(Ascii(kUsageLine) + Ascii(kHelp));
  } else if (parsed.options.version) {
    console.Out(kVersion);
  } else {
    status = Convert(parsed.options, fs, console);
  }
  console.Flush();
  return status;
}

}  // namespace hankaku
