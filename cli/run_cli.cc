#include "cli/run_cli.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "cli/cli_options.h"
#include "cli/cli_reporter.h"
#include "cli/folder_lock_cli.h"
#include "cli/json_reporter.h"
#include "cli/localized.h"
#include "cli/pastable_command.h"
#include "cli/undo_cli.h"
#include "engine/dry_run_file_system.h"
#include "engine/journal_catalog.h"
#include "engine/journal_writer.h"
#include "engine/name_conversion.h"
#include "engine/run_conversion.h"
#include "engine/thread_sizing.h"
#include "engine/utf8_names.h"
#include "platform/thread_cpu_time.h"

namespace hankaku {
namespace {

// The help, the usage line and journal names are UTF-8.
std::u16string FromUtf8(std::string_view text) {
  std::u16string decoded;
  DecodeName(text, decoded);
  return decoded;
}

// Reports, once, that standard output could not be written.
bool ReportedWriteError(Console& console, CliReporter& reporter) {
  console.Flush();
  if (console.OutError().empty()) return false;
  reporter.Error(Localized("write error: {1}", {console.OutError()}));
  return true;
}

// The options of a run as words of the command that finishes it, all but
// --dry-run: the run that finishes converts, reports and keeps its journal
// as this one did.
std::u16string RunOptionWords(const CliOptions& options) {
  std::u16string words;
  const auto add = [&words](bool given, std::u16string_view word) {
    if (!given) return;
    if (!words.empty()) words.push_back(u' ');
    words.append(word);
  };
  add(options.quiet, u"--quiet");
  add(options.null_ends, u"-0");
  add(options.one_file_system, u"-x");
  add(options.kana, u"--kana");
  add(options.nfc, u"--nfc");
  add(options.no_journal, u"--no-journal");
  add(options.jobs != 0, u"-j " + Number(options.jobs));
  add(options.max_jobs != 0, u"--max-jobs " + Number(options.max_jobs));
  return words;
}

// What an interrupted run says before its summary: how to finish, or how
// to take back what was done, as commands that can be pasted.
std::u16string InterruptedAdvice(const CliOptions& options, std::u16string_view absolute_folder,
                                 char16_t separator, bool journaled) {
  if (options.dry_run) return Localized("interrupted; nothing was changed");
  const std::u16string finish =
      PastableCommand(RunOptionWords(options), absolute_folder, separator);
  if (!journaled) return Localized("interrupted; to finish, run again: {1}", {finish});
  return Localized("interrupted; to finish, run again: {1}; to take the renames back: {2}",
                   {finish, PastableCommand(u"--undo", absolute_folder, separator)});
}

// What a run that changes the tree holds beside it: the lock of its folder
// and its journal, from the state folder to the writer.
struct RunJournal {
  std::unique_ptr<JournalStore> store;
  std::unique_ptr<FolderLock> lock;
  std::string name;
  std::unique_ptr<JournalFile> file;
  std::optional<JournalWriter> writer;
  std::u16string where;
  std::u16string absolute_folder;
  // The state folder as the run names it, when it lies beneath the folder.
  std::u16string untouchable;
  std::vector<JournalOnRecord> on_record;  // the journals before the run's own
  OldJournals old_journals;                // to remove, beyond those kept
};

// The state folder as a path beneath `folder` as the run names it, when it
// lies beneath the folder, whose absolute form is `absolute`; else empty.
std::u16string StateFolderBeneath(JournalHost& host, const std::u16string& where,
                                  const std::u16string& folder, const std::u16string& absolute,
                                  const PathSyntax& syntax) {
  // Resolved as far as it exists: a dry run's state folder may be made
  // only by the run.
  std::u16string state, rest;
  for (std::u16string_view left = where;
       host.Resolve(std::u16string(left), state) != FsError::kNone;) {
    const size_t separator = left.rfind(syntax.separator);
    if (separator == std::u16string_view::npos || separator == 0) return {};
    rest.insert(0, left.substr(separator));
    left = left.substr(0, separator);
  }
  state += rest;
  if (!state.starts_with(absolute)) return {};
  const size_t start = syntax.SeparatorAfter(absolute) ? absolute.size() + 1 : absolute.size();
  if (state.size() <= start ||
      (start > absolute.size() && state[absolute.size()] != syntax.separator)) {
    return {};
  }
  std::u16string beneath = folder;
  if (syntax.SeparatorAfter(beneath)) beneath += syntax.separator;
  return beneath + state.substr(start);
}

// The same for a run that keeps no journal: the state folder is neither made
// nor locked.
std::u16string StateFolderBeneath(JournalHost& host, const std::u16string& folder,
                                  const PathSyntax& syntax) {
  std::u16string absolute, where;
  FsError error;
  if (host.Resolve(folder, absolute) != FsError::kNone) return {};
  host.OpenStateFolder(false, where, error);
  return where.empty() ? std::u16string()
                       : StateFolderBeneath(host, where, folder, absolute, syntax);
}

// Opens the state folder, takes the lock of the run's folder and opens a
// new journal. On failure, says why on the console and returns the exit
// status, having renamed nothing; kExitSuccess otherwise.
int PrepareRun(const CliOptions& options, const std::u16string& folder, const PathSyntax& syntax,
               bool cpus_to_spare, JournalHost& host, const StopRequest* stop,
               CliReporter& reporter, RunJournal& journal) {
  if (const FsError error = host.Resolve(folder, journal.absolute_folder);
      error != FsError::kNone) {
    reporter.Error(
        Localized("cannot read folder '{1}': {2}", {options.folder, LocalizedReason(error)}));
    return kExitUsage;
  }
  FsError error = FsError::kNone;
  journal.store = host.OpenStateFolder(true, journal.where, error);
  if (journal.store != nullptr) {
    if (const int status = LockFolderOrSay(host, journal.where, journal.absolute_folder, options,
                                           stop, reporter, LockedFor::kRun, journal.lock);
        status != kExitSuccess) {
      return status;
    }
    journal.untouchable =
        StateFolderBeneath(host, journal.where, folder, journal.absolute_folder, syntax);
    journal.on_record = ReadJournalHeaders(*journal.store);
    error = CreateJournal(*journal.store, journal.name, journal.file);
  }
  if (error == FsError::kNone) {
    journal.writer.emplace(*journal.file, folder, syntax, cpus_to_spare);
    error = journal.writer->Begin(journal.absolute_folder, host.DeviceOf(journal.absolute_folder));
    if (error != FsError::kNone) journal.store->Remove(journal.name);
  }
  if (error != FsError::kNone) {
    std::u16string message;
    if (journal.where.empty()) {
      message = Localized(
          // TRANSLATORS: {1} says what to set for a state folder.
          "cannot keep a journal: {1}; nothing was renamed (--no-journal renames without one)",
          {host.NoStateFolder()});
    } else {
      message = Localized(
          "cannot keep a journal in '{1}': {2}; nothing was renamed (--no-journal renames "
          "without one)",
          {journal.where, LocalizedReason(error)});
    }
    reporter.Error(message);
    return kExitUsage;
  }
  return kExitSuccess;
}

// Finds the journals of old runs beyond those kept, from the headers read
// before the run, and removes those that go now, while the run goes on:
// whether another folder's run is gone for good is a look at that folder,
// a round trip each where it lies on a share, and removing a journal that
// the disk holds takes milliseconds; the first rename need wait for
// neither, and neither takes a descriptor from the run. Until the thread
// is joined, only it touches the store and `old_journals`; where no thread
// can be had, it is done at once.
std::jthread PruneAlongside(RunJournal& journal, JournalHost& host) {
  const auto prune = [&journal, &host] {
    journal.old_journals = JournalsBeyondKept(journal.on_record, journal.absolute_folder,
                                              SameFolderOf(host), GoneOf(host));
    for (const std::string& name : journal.old_journals.now) journal.store->Remove(name);
  };
  try {
    return std::jthread(prune);
  } catch (const std::system_error&) {
    prune();
    return {};
  }
}

// How a run ended, in the JSON summary's words; empty for a run that never
// began, which has no summary.
std::u16string_view JsonEnd(RunStatus status) {
  switch (status) {
    case RunStatus::kCompleted:
      return u"completed";
    case RunStatus::kInterrupted:
      return u"interrupted";
    case RunStatus::kOutOfMemory:
      return u"out_of_memory";
    case RunStatus::kJournalFailed:
      return u"journal_failed";
    case RunStatus::kNoFolder:
    case RunStatus::kFolderTooLong:
    case RunStatus::kFolderUnreadable:
      break;
  }
  return {};
}

// The summary line of a run that began, with {1} renamed, {2} failed and
// {3} skipped; in the user's language.
const char* SummaryFormat(bool dry_run, RunStatus status) {
  static constexpr const char* kRun[] = {
      // TRANSLATORS: the summary of a run: {1} renamed, {2} failed, {3}
      // skipped.
      N_("{1} renamed, {2} failed, {3} skipped"),
      N_("{1} renamed, {2} failed, {3} skipped (interrupted)"),
      N_("{1} renamed, {2} failed, {3} skipped (out of memory)")};
  static constexpr const char* kDryRun[] = {
      // TRANSLATORS: the summary of a dry run: {1} would be renamed, {2}
      // would fail, {3} skipped.
      N_("{1} to rename, {2} would fail, {3} skipped"),
      N_("{1} to rename, {2} would fail, {3} skipped (interrupted)"),
      N_("{1} to rename, {2} would fail, {3} skipped (out of memory)")};
  const size_t ended = status == RunStatus::kInterrupted   ? 1
                       : status == RunStatus::kOutOfMemory ? 2
                                                           : 0;
  return Translate((dry_run ? kDryRun : kRun)[ended]);
}

// The most threads a run without --jobs grows to.
unsigned MostJobs(const CliOptions& options) {
  return options.max_jobs != 0 ? options.max_jobs : kDefaultMostJobs;
}

// Threads of a run or an undo, as it starts.
unsigned Jobs(const CliOptions& options, unsigned cpus) {
  if (options.jobs != 0) return options.jobs;
  return std::min(std::clamp(cpus, 1u, kDefaultJobsCap), MostJobs(options));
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
  // Without --jobs, threads join while the calls mostly wait, as on a share.
  GrowWhileWaiting sizing(MostJobs(options), cpus, &ThreadCpuTime, ThreadCpuTimeStep());
  if (options.jobs == 0) run_options.thread_sizing = &sizing;
  // CPUs beyond the threads and the calling thread. On two CPUs with two
  // threads, trying the locks before sleeping made a run 11% slower: the
  // holder of a lock was often waiting for a CPU itself.
  run_options.cpus_to_spare = cpus > run_options.jobs + 1;
  std::jthread pruning;
  // A run without a journal keeps nothing in the state folder, the lock
  // included.
  if (!options.dry_run && !options.no_journal) {
    if (const int status = PrepareRun(options, folder, fs.syntax(), run_options.cpus_to_spare, host,
                                      stop, reporter, journal);
        status != kExitSuccess) {
      return status;
    }
    run_options.journal = &*journal.writer;
    pruning = PruneAlongside(journal, host);
  }
  if (options.dry_run || options.no_journal) {
    // The journals of runs before stay where they are all the same, and a
    // dry run foresees it.
    journal.untouchable = StateFolderBeneath(host, folder, fs.syntax());
  }
  run_options.untouchable = journal.untouchable;
  std::optional<JsonRunReporter> json;
  if (options.json) json.emplace(console, reporter, fs.syntax(), folder);
  const RunSummary summary = RunConversion(
      folder.c_str(), target, json ? static_cast<Reporter&>(*json) : reporter, run_options);
  if (pruning.joinable()) pruning.join();
  reporter.EndProgress();
  // A run that renamed nothing leaves no journal, and its journal pushes
  // out none of the journals before it.
  const bool journaled = journal.writer && summary.tally.renamed > 0;
  if (journal.writer && !journaled) journal.store->Remove(journal.name);
  if (journaled) {
    for (const std::string& name : journal.old_journals.once_journaled) journal.store->Remove(name);
  }
  const std::u16string undo_command =
      journaled ? PastableCommand(u"--undo", journal.absolute_folder, fs.syntax().separator) : u"";
  if (json) {
    json->Finish();
    if (const std::u16string_view ended = JsonEnd(summary.status); !ended.empty()) {
      WriteJsonRunSummary(console, options.dry_run, summary.tally, ended, undo_command);
    }
  }
  const bool write_failed = ReportedWriteError(console, reporter);

  switch (summary.status) {
    case RunStatus::kCompleted:
    case RunStatus::kInterrupted:
    case RunStatus::kJournalFailed:
      break;
    case RunStatus::kNoFolder:  // the arguments never give an empty folder
    case RunStatus::kFolderTooLong:
      reporter.Error(Localized("'{1}': path too long", {options.folder}));
      return kExitUsage;
    case RunStatus::kFolderUnreadable: {
      reporter.Error(Localized("cannot read folder '{1}': {2}",
                               {options.folder, LocalizedReason(summary.folder_error)}));
      return kExitUsage;
    }
    case RunStatus::kOutOfMemory:
      // Only the scan allocates, so this is where memory runs out, unless
      // the reporting of the renames does.
      if (summary.tally.renamed == 0 && summary.tally.failed == 0) {
        reporter.Error(
            Localized("out of memory while reading the folder tree; nothing was renamed"));
        return kExitFailures;
      }
      break;
  }
  const RunTally& tally = summary.tally;
  // Printed commands name the folder absolutely, as the current folder of
  // the shell they are pasted into may be another.
  const auto absolute_folder = [&] {
    std::u16string absolute = journal.absolute_folder;
    if (absolute.empty() && host.Resolve(folder, absolute) != FsError::kNone) absolute = folder;
    return absolute;
  };
  if (summary.status == RunStatus::kOutOfMemory) {
    reporter.Error(
        options.dry_run
            ? Localized("out of memory after planning {1} renames; nothing was renamed, and the "
                        "rest is not planned",
                        {Digits(tally.renamed)})
            : Localized("out of memory after {1} renames; to finish, run again: {2}",
                        {Digits(tally.renamed),
                         PastableCommand(RunOptionWords(options), absolute_folder(),
                                         fs.syntax().separator)}));
  }
  if (summary.status == RunStatus::kJournalFailed) {
    reporter.Error(Localized(
        "cannot write the journal '{1}': {2}; stopped before renaming what it does not record",
        {journal.where + fs.syntax().separator + FromUtf8(journal.name),
         LocalizedReason(summary.folder_error)}));
  }
  const bool interrupted = summary.status == RunStatus::kInterrupted;
  if (interrupted) {
    reporter.Error(InterruptedAdvice(options, absolute_folder(), fs.syntax().separator, journaled));
  }
  std::u16string counts;
  AppendFilled(SummaryFormat(options.dry_run, summary.status),
               {Digits(tally.renamed), Digits(tally.failed), Digits(tally.skipped)}, counts);
  // TRANSLATORS: {1} is the summary of a run, {2} the command that takes
  // it back.
  reporter.Error(journaled ? Localized("{1}; undo: {2}", {counts, undo_command}) : counts);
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
    console.Err(message + u"\n" + FromUtf8(UsageText()) +
                Localized("Try 'hankaku-cli --help' for more.\n"));
    status = kExitUsage;
  } else if (parsed.options.nfc && normalizer == nullptr) {
    console.Err(u"hankaku-cli: " + Localized("--nfc: this system offers no Unicode normalisation") +
                u"\n");
    status = kExitUsage;
  } else if (parsed.options.help) {
    console.Out(FromUtf8(UsageText() + HelpText()));
  } else if (parsed.options.version) {
    console.Out(FromUtf8(VersionText()));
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
    if (options.undo) return Undo(options, fs, console, host, stop, Jobs(options, cpus));
    return Convert(options, fs, console, host, stop, normalizer, cpus);
  }
  console.Flush();
  if (!console.OutError().empty()) {
    console.Err(u"hankaku-cli: " + Localized("write error: {1}", {console.OutError()}) + u"\n");
    console.Flush();
    if (status == kExitSuccess) status = kExitFailures;
  }
  return status;
}

}  // namespace hankaku
