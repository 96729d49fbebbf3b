#include "cli/run_cli.h"

#include "cli/cli_options.h"
#include "cli/cli_reporter.h"
#include "engine/dry_run_file_system.h"
#include "engine/name_conversion.h"
#include "engine/run_conversion.h"
#include "version.h"

namespace hankaku {
namespace {

constexpr char16_t kVersion[] = u"hankaku-cli " HANKAKU_VERSION "\n";

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// Reports, once, that standard output could not be written.
bool ReportedWriteError(Console& console, CliReporter& reporter) {
  console.Flush();
  if (console.OutError().empty()) return false;
  reporter.Error(u"write error: " + std::u16string(console.OutError()));
  return true;
}

// What an interrupted run says before its summary: how to finish, or how
// to take back what was done.
std::u16string InterruptedAdvice(const CliOptions& options) {
  if (options.dry_run) return u"interrupted; nothing was changed";
  // The run that finishes must convert as this one did.
  const std::u16string conversion =
      std::u16string(options.kana ? u"--kana " : u"") + (options.nfc ? u"--nfc " : u"");
  return u"interrupted; to finish, run 'hankaku-cli " + conversion + options.folder +
         u"' again; to take the renames back, run 'hankaku-cli --undo " + options.folder + u"'";
}

int Convert(const CliOptions& options, FileSystem& fs, Console& console, const StopRequest* stop,
            const Normalizer* normalizer) {
  const std::u16string folder = TrimTrailingSeparators(options.folder, fs.syntax().separator);
  if (options.one_file_system) fs.StayOnOneFileSystem();
  DryRunFileSystem dry_run(fs);
  FileSystem& target = options.dry_run ? static_cast<FileSystem&>(dry_run) : fs;
  CliReporter reporter(console, options, fs.syntax().capacity);
  const NameConversion conversion({options.nfc ? normalizer : nullptr, options.kana});
  RunOptions run_options;
  if (stop != nullptr) run_options.stop = &stop->requested;
  if (options.nfc || options.kana) run_options.conversion = &conversion;
  const RunSummary summary = RunConversion(folder.c_str(), target, reporter, run_options);
  reporter.EndProgress();
  const bool write_failed = ReportedWriteError(console, reporter);

  switch (summary.status) {
    case RunStatus::kCompleted:
    case RunStatus::kInterrupted:
      break;
    case RunStatus::kNoFolder:  // the arguments never give an empty folder
    case RunStatus::kFolderTooLong:
      reporter.Error(u"'" + options.folder + u"': path too long");
      return kExitUsage;
    case RunStatus::kFolderUnreadable: {
      std::u16string message = u"cannot read folder '" + options.folder + u"': ";
      AppendReason(summary.folder_error, message);
      reporter.Error(message);
      return kExitUsage;
    }
    case RunStatus::kOutOfMemory:
      reporter.Error(summary.tally.renamed == 0
                         ? u"out of memory while reading the folder tree; nothing was renamed"
                         : u"out of memory after " + Number(summary.tally.renamed) +
                               u" renames; run again to finish");
      return kExitFailures;
  }
  const RunTally& tally = summary.tally;
  const bool interrupted = summary.status == RunStatus::kInterrupted;
  if (interrupted) reporter.Error(InterruptedAdvice(options));
  reporter.Error(Number(tally.renamed) + (options.dry_run ? u" to rename, " : u" renamed, ") +
                 Number(tally.failed) + (options.dry_run ? u" would fail, " : u" failed, ") +
                 Number(tally.skipped) + u" skipped" + (interrupted ? u" (interrupted)" : u""));
  if (interrupted) return stop->exit_status.load();
  return tally.failed == 0 && tally.skipped == 0 && !write_failed ? kExitSuccess : kExitFailures;
}

}  // namespace

int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console,
           const StopRequest* stop, const Normalizer* normalizer) {
  const ParsedArguments parsed = ParseArguments(arguments);
  int status = kExitSuccess;
  if (!parsed.error.empty()) {
    std::u16string message = u"hankaku-cli: ";
    AppendShown(parsed.error, console.surrogates(), message);  // it may quote an argument
    console.Err(message + u"\n" + Ascii(kUsageLine) + u"Try 'hankaku-cli --help' for more.\n");
    status = kExitUsage;
  } else if (parsed.options.nfc && normalizer == nullptr) {
    console.Err(u"hankaku-cli: --nfc: this system offers no Unicode normalisation\n");
    status = kExitUsage;
  } else if (parsed.options.help) {
    console.Out(Ascii(kUsageLine) + Ascii(kHelp));
  } else if (parsed.options.version) {
    console.Out(kVersion);
  } else {
    return Convert(parsed.options, fs, console, stop, normalizer);
  }
  console.Flush();
  if (!console.OutError().empty()) {
    console.Err(u"hankaku-cli: write error: " + std::u16string(console.OutError()) + u"\n");
    console.Flush();
    if (status == kExitSuccess) status = kExitFailures;
  }
  return status;
}

}  // namespace hankaku
