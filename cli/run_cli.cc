#include "cli/run_cli.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/cli_options.h"
#include "cli/cli_reporter.h"
#include "cli/undo_cli.h"
#include "engine/dry_run_file_system.h"
#include "engine/journal_catalog.h"
#include "engine/journal_writer.h"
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

// `folder` quoted for the platform's shell, so that the undo hint can be
// pasted as it is: single quotes for a POSIX shell, double quotes for cmd.
// Built by appending: GCC 12 at -O3 warns of an overlapping copy, which
// cannot happen, in a literal + string + literal.
std::u16string ShellQuoted(std::u16string_view folder, char16_t separator) {
  const char16_t quote = separator == u'\\' ? u'"' : u'\'';
  std::u16string quoted;
  quoted.reserve(folder.size() + 2);
  quoted.push_back(quote);
  for (const char16_t unit : folder) {
    if (unit == u'\'' && quote == u'\'') {
      quoted.append(u"'\\''");
    } else {
      quoted.push_back(unit);
    }
  }
  quoted.push_back(quote);
  return quoted;
}

// What an interrupted run says before its summary: how to finish, or how
// to take back what was done.
std::u16string InterruptedAdvice(const CliOptions& options, bool journaled) {
  if (options.dry_run) return u"interrupted; nothing was changed";
  // The run that finishes must convert as this one did.
  const std::u16string conversion =
      std::u16string(options.kana ? u"--kana " : u"") + (options.nfc ? u"--nfc " : u"");
  std::u16string advice =
      u"interrupted; to finish, run 'hankaku-cli " + conversion + options.folder + u"' again";
  if (journaled) {
    advice += u"; to take the renames back, run 'hankaku-cli --undo " + options.folder + u"'";
  }
  return advice;
}

// The journal of one run, from the state folder to the writer.
struct RunJournal {
  std::unique_ptr<JournalStore> store;
  std::string name;
  std::unique_ptr<JournalFile> file;
  std::optional<JournalWriter> writer;
  std::u16string where;
  std::u16string absolute_folder;
  std::vector<std::string> old_journals;  // to remove, beyond those kept
};

// Opens a new journal for a run on `folder`; on failure, says why on the
// console and returns false, having renamed nothing.
bool OpenJournal(const CliOptions& options, const std::u16string& folder, const PathSyntax& syntax,
                 bool cpus_to_spare, JournalHost& host, CliReporter& reporter,
                 RunJournal& journal) {
  if (const FsError error = host.Resolve(folder, journal.absolute_folder);
      error != FsError::kNone) {
    std::u16string message = u"cannot read folder '" + options.folder + u"': ";
    AppendReason(error, message);
    reporter.Error(message);
    return false;
  }
  FsError error = FsError::kNone;
  journal.store = host.OpenStateFolder(journal.where, error);
  if (journal.store != nullptr) error = CreateJournal(*journal.store, journal.name, journal.file);
  if (error == FsError::kNone) {
    journal.writer.emplace(*journal.file, folder, syntax, cpus_to_spare);
    error = journal.writer->Begin(journal.absolute_folder);
    if (error != FsError::kNone) journal.store->Remove(journal.name);
  }
  if (error != FsError::kNone) {
    std::u16string message = u"cannot keep a journal in '" + journal.where + u"': ";
    AppendReason(error, message);
    reporter.Error(message + u"; nothing was renamed (--no-journal renames without one)");
    return false;
  }
  journal.old_journals =
      JournalsBeyondKept(*journal.store, journal.absolute_folder, SameFolderOf(host));
  return true;
}

// Removes the journals of old runs on the folder while the run goes on:
// removing one that the disk holds takes milliseconds, which the first
// rename need not wait for, and takes no descriptor from the run. Until the
// thread is joined, only it touches the store; where no thread can be had,
// they are removed at once.
std::jthread PruneAlongside(RunJournal& journal) {
  const auto prune = [&journal] {
    for (const std::string& name : journal.old_journals) journal.store->Remove(name);
  };
  try {
    return std::jthread(prune);
  } catch (const std::system_error&) {
    prune();
    return {};
  }
}

// Threads of a run or an undo.
unsigned Jobs(const CliOptions& options, unsigned cpus) {
  return options.jobs != 0 ? options.jobs : std::clamp(cpus, 1u, kDefaultJobsCap);
}

int Convert(const CliOptions& options, FileSystem& fs, Console& console, JournalHost& host,
            const StopRequest* stop, const Normalizer* normalizer, unsigned cpus) {
  const std::u16string folder = TrimTrailingSeparators(options.folder, fs.syntax().separator);
  if (options.one_file_system) fs.StayOnOneFileSystem();
  DryRunFileSystem dry_run(fs);
  FileSystem& target = options.dry_run ? static_cast<FileSystem&>(dry_run) : fs;
  CliReporter reporter(console, options, fs.syntax().capacity);
  const NameConversion conversion({options.nfc ? normalizer : nullptr, options.kana});
  RunJournal journal;
  RunOptions run_options;
  if (stop != nullptr) run_options.stop = &stop->requested;
  if (options.nfc || options.kana) run_options.conversion = &conversion;
  run_options.jobs = Jobs(options, cpus);
  // CPUs beyond the threads and the calling thread. On two CPUs with two
  // threads, trying the locks before sleeping made a run 11% slower: the
  // holder of a lock was often waiting for a CPU itself.
  run_options.cpus_to_spare = cpus > run_options.jobs + 1;
  std::jthread pruning;
  if (!options.dry_run && !options.no_journal) {
    if (!OpenJournal(options, folder, fs.syntax(), run_options.cpus_to_spare, host, reporter,
                     journal))
      return kExitUsage;
    run_options.journal = &*journal.writer;
    pruning = PruneAlongside(journal);
  }
  const RunSummary summary = RunConversion(folder.c_str(), target, reporter, run_options);
  if (pruning.joinable()) pruning.join();
  reporter.EndProgress();
  const bool write_failed = ReportedWriteError(console, reporter);
  // A run that renamed nothing leaves no journal.
  const bool journaled = journal.writer && summary.tally.renamed > 0;
  if (journal.writer && !journaled) journal.store->Remove(journal.name);
  const std::u16string undo_hint =
      journaled ? u"; undo: hankaku-cli --undo " +
                      ShellQuoted(journal.absolute_folder, fs.syntax().separator)
                : u"";

  switch (summary.status) {
    case RunStatus::kCompleted:
    case RunStatus::kInterrupted:
    case RunStatus::kJournalFailed:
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
                               u" renames; run again to finish" + undo_hint);
      return kExitFailures;
  }
  if (summary.status == RunStatus::kJournalFailed) {
    std::u16string message = u"cannot write the journal '" + journal.where + fs.syntax().separator +
                             Ascii(journal.name) + u"': ";
    AppendReason(summary.folder_error, message);
    reporter.Error(message + u"; stopped before renaming what it does not record");
  }
  const RunTally& tally = summary.tally;
  const bool interrupted = summary.status == RunStatus::kInterrupted;
  if (interrupted) reporter.Error(InterruptedAdvice(options, journaled));
  reporter.Error(Number(tally.renamed) + (options.dry_run ? u" to rename, " : u" renamed, ") +
                 Number(tally.failed) + (options.dry_run ? u" would fail, " : u" failed, ") +
                 Number(tally.skipped) + u" skipped" + (interrupted ? u" (interrupted)" : u"") +
                 undo_hint);
  if (interrupted) return stop->exit_status.load();
  return tally.failed == 0 && tally.skipped == 0 && !write_failed &&
                 summary.status == RunStatus::kCompleted
             ? kExitSuccess
             : kExitFailures;
}

}  // namespace

int RunCli(std::span<const std::u16string> arguments, FileSystem& fs, Console& console,
           JournalHost& host, const StopRequest* stop, const Normalizer* normalizer, unsigned cpus,
           FolderResolver* resolver) {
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
    CliOptions options = parsed.options;
    if (resolver != nullptr) {
      std::u16string error;
      options.folder = resolver->Resolve(options.folder, error);
      if (!error.empty()) {
        console.Err(u"hankaku-cli: " + error + u"\n");
        console.Flush();
        return kExitUsage;
      }
    }
    if (options.undo) return Undo(options, fs, console, host, Jobs(options, cpus));
    return Convert(options, fs, console, host, stop, normalizer, cpus);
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
