#include "cli/run_cli.h"

#include <memory>
#include <optional>

#include "cli/cli_options.h"
#include "cli/cli_reporter.h"
#include "cli/undo_cli.h"
#include "engine/dry_run_file_system.h"
#include "engine/journal_catalog.h"
#include "engine/journal_writer.h"
#include "engine/run_conversion.h"

namespace hankaku {
namespace {

constexpr char16_t kVersion[] = u"hankaku-cli 1.0.0\n";

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

// `folder` quoted for the platform's shell, so that the undo hint can be
// pasted as it is: single quotes for a POSIX shell, double quotes for cmd.
std::u16string ShellQuoted(std::u16string_view folder, char16_t separator) {
  if (separator == u'\\') return u"\"" + std::u16string(folder) + u"\"";
  std::u16string quoted = u"'";
  for (const char16_t unit : folder) {
    if (unit == u'\'') {
      quoted += u"'\\''";
    } else {
      quoted += unit;
    }
  }
  return quoted + u"'";
}

// The journal of one run, from the state folder to the writer.
struct RunJournal {
  std::unique_ptr<JournalStore> store;
  std::string name;
  std::unique_ptr<JournalFile> file;
  std::optional<JournalWriter> writer;
  std::u16string where;
  std::u16string absolute_folder;
};

// Opens a new journal for a run on `folder`; on failure, says why on the
// console and returns false, having renamed nothing.
bool OpenJournal(const CliOptions& options, const std::u16string& folder, const PathSyntax& syntax,
                 JournalHost& host, CliReporter& reporter, RunJournal& journal) {
  if (const FsError error = host.Resolve(folder, journal.absolute_folder);
      error != FsError::kNone) {
    reporter.Error(u"cannot read folder '" + options.folder + u"': " + Ascii(Describe(error)));
    return false;
  }
  FsError error = FsError::kNone;
  journal.store = host.OpenStateFolder(journal.where, error);
  if (journal.store != nullptr) error = CreateJournal(*journal.store, journal.name, journal.file);
  if (error == FsError::kNone) {
    journal.writer.emplace(*journal.file, folder, syntax);
    error = journal.writer->Begin(journal.absolute_folder);
    if (error != FsError::kNone) journal.store->Remove(journal.name);
  }
  if (error != FsError::kNone) {
    reporter.Error(u"cannot keep a journal in '" + journal.where + u"': " + Ascii(Describe(error)) +
                   u"; nothing was renamed (--no-journal renames without one)");
    return false;
  }
  Prune(*journal.store, journal.absolute_folder);
  return true;
}

int Convert(const CliOptions& options, FileSystem& fs, Console& console, JournalHost& host) {
  const std::u16string folder = TrimTrailingSeparators(options.folder, fs.syntax().separator);
  DryRunFileSystem dry_run(fs);
  FileSystem& target = options.dry_run ? static_cast<FileSystem&>(dry_run) : fs;
  CliReporter reporter(console, options.quiet, options.dry_run);
  RunJournal journal;
  RunOptions run_options;
  if (!options.dry_run && !options.no_journal) {
    if (!OpenJournal(options, folder, fs.syntax(), host, reporter, journal)) return kExitUsage;
    run_options.journal = &*journal.writer;
  }
  const RunSummary summary = RunConversion(folder.c_str(), target, reporter, run_options);
  reporter.EndProgress();
  // A run that renamed nothing leaves no journal.
  const bool journaled = journal.writer && summary.tally.renamed > 0;
  if (journal.writer && !journaled) journal.store->Remove(journal.name);
  const std::u16string undo_hint =
      journaled ? u"; undo: hankaku-cli --undo " +
                      ShellQuoted(journal.absolute_folder, fs.syntax().separator)
                : u"";

  switch (summary.status) {
    case RunStatus::kCompleted:
    case RunStatus::kJournalFailed:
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
                               u" renames; run again to finish" + undo_hint);
      return kExitFailures;
  }
  if (summary.status == RunStatus::kJournalFailed) {
    reporter.Error(u"cannot write the journal '" + journal.where + fs.syntax().separator +
                   Ascii(journal.name) + u"': " + Ascii(Describe(summary.folder_error)) +
                   u"; stopped before renaming what it does not record");
  }
  const RunTally& tally = summary.tally;
  reporter.Error(Number(tally.renamed) + (options.dry_run ? u" to rename, " : u" renamed, ") +
                 Number(tally.failed) + (options.dry_run ? u" would fail, " : u" failed, ") +
                 Number(tally.skipped) + u" skipped" + undo_hint);
  return tally.failed == 0 && tally.skipped == 0 && summary.status == RunStatus::kCompleted
             ? kExitSuccess
             : kExitFailures;
}

}  // namespace

int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console,
           JournalHost& host) {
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
  } else if (parsed.options.undo) {
    status = Undo(parsed.options, fs, console, host);
  } else {
    status = Convert(parsed.options, fs, console, host);
  }
  console.Flush();
  return status;
}

}  // namespace hankaku
