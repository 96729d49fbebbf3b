#include "cli/undo_cli.h"

#include "cli/cli_reporter.h"
#include "cli/folder_lock_cli.h"
#include "cli/json_reporter.h"
#include "cli/run_cli.h"
#include "engine/journal_catalog.h"
#include "engine/journal_reader.h"
#include "engine/undo.h"

namespace hankaku {
namespace {

std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

std::u16string Reason(FsError why) {
  std::u16string reason;
  AppendReason(why, reason);
  return reason;
}

// Restored paths on standard output, like the new paths of a run; the
// items left alone on standard error.
class ConsoleUndoReporter final : public UndoReporter {
 public:
  ConsoleUndoReporter(CliReporter& reporter, bool dry_run)
      : reporter_(reporter), dry_run_(dry_run) {}

  void Restored(const char16_t* /*new_path*/, const char16_t* old_path) override {
    reporter_.Converted(old_path);
  }
  void NotRestored(const char16_t* new_path, const char16_t* old_path, FsError why) override {
    reporter_.Error(std::u16string(dry_run_ ? u"would not restore '" : u"cannot restore '") +
                    new_path + u"' to '" + old_path + u"': " + Reason(why));
  }

 private:
  CliReporter& reporter_;
  const bool dry_run_;
};

}  // namespace

int Undo(const CliOptions& options, FileSystem& fs, Console& console, JournalHost& host,
         const StopRequest* stop, unsigned jobs) {
  const PathSyntax syntax = fs.syntax();
  const std::u16string folder = TrimTrailingSeparators(options.folder, syntax.separator);
  CliReporter reporter(console, options, syntax.capacity);
  std::u16string absolute;
  if (const FsError error = host.Resolve(folder, absolute); error != FsError::kNone) {
    reporter.Error(u"cannot read folder '" + options.folder + u"': " + Reason(error));
    return kExitUsage;
  }
  const std::u16string none_left = u"no run on '" + absolute + u"' is left to take back";
  std::u16string where;
  FsError error = FsError::kNone;
  // An undo that finds nothing makes nothing.
  const std::unique_ptr<JournalStore> store = host.OpenStateFolder(false, where, error);
  if (where.empty()) {
    reporter.Error(u"cannot read the journals: " + std::u16string(host.NoStateFolder()));
    return kExitUsage;
  }
  if (error == FsError::kNotFound) {
    reporter.Error(none_left);
    return kExitUsage;
  }
  if (error != FsError::kNone) {
    reporter.Error(u"cannot read the journals in '" + where + u"': " + Reason(error) +
                   u"; nothing was restored");
    return kExitUsage;
  }
  std::unique_ptr<FolderLock> lock;
  if (!options.dry_run) {
    if (const int status =
            LockFolderOrSay(host, where, absolute, options, stop, reporter, u"restored", lock);
        status != kExitSuccess) {
      return status;
    }
  }

  // The newest run with something in its journal: a run killed before its
  // first rename leaves a journal that takes nothing back.
  std::string name;
  std::string passed_over;  // the journals from this one on take nothing back
  std::u16string journal_path;
  JournalReading reading;
  for (;;) {
    if (error = FindNewest(*store, absolute, name, SameFolderOf(host), passed_over);
        error != FsError::kNone) {
      reporter.Error(
          (name.empty() ? u"cannot read the journals in '" + where
                        : u"cannot trust the journal '" + where + syntax.separator + Ascii(name)) +
          u"': " + Reason(error) + u"; nothing was restored");
      return kExitUsage;
    }
    if (name.empty()) {
      reporter.Error(none_left);
      return kExitUsage;
    }
    // Messages name the journal as it was found.
    journal_path = where + syntax.separator + Ascii(name);
    // Claimed before anything is restored: a store that cannot record the
    // undo would have the next one take the same run back again.
    if (!options.dry_run && (error = ClaimForUndo(*store, name)) != FsError::kNone) {
      reporter.Error(u"cannot mark the journal '" + journal_path + u"' as being taken back: " +
                     Reason(error) + u"; nothing was restored");
      return kExitUsage;
    }
    JournalParser parser;
    if (error = store->Read(name, [&](std::string_view piece) { return parser.Feed(piece); });
        error != FsError::kNone) {
      reporter.Error(u"cannot read the journal '" + journal_path + u"': " + Reason(error));
      return kExitUsage;
    }
    reading = parser.Finish();
    if (reading.defect != JournalDefect::kNone) {
      std::u16string message = u"the journal '" + journal_path + u"' is damaged at byte " +
                               Number(reading.damaged_at) + u"; nothing was restored";
      std::string aside;
      if (!options.dry_run && SetAside(*store, name, aside) == FsError::kNone) {
        message += u"; it is set aside as '" + Ascii(aside) +
                   u"', so that --undo goes on to the run before";
      }
      reporter.Error(message);
      return kExitUsage;
    }
    if (!reading.journal.batches.empty()) break;
    if (!options.dry_run) store->Remove(name);
    passed_over = name;
  }

  ConsoleUndoReporter undo_reporter(reporter, options.dry_run);
  JsonUndoReporter json(console, undo_reporter, syntax);
  const UndoTally tally = UndoRun(reading.journal, folder.c_str(), fs,
                                  options.json ? static_cast<UndoReporter&>(json) : undo_reporter,
                                  options.dry_run, jobs);
  reporter.EndProgress();
  if (tally.folder_error != FsError::kNone) {
    reporter.Error(u"cannot read folder '" + options.folder + u"': " + Reason(tally.folder_error));
    if (!options.dry_run) EndUndo(*store, name, UndoEnd::kGiveBack);
    return kExitUsage;
  }
  std::u16string kept;
  if (!options.dry_run) {
    // Taken back for what was restored: items that may be restored later
    // leave the journal to take back again; items gone for good leave it
    // for the record, and a second --undo goes on to the run before.
    const UndoEnd end = tally.may_pass > 0       ? UndoEnd::kGiveBack
                        : tally.not_restored > 0 ? UndoEnd::kKeepUndone
                                                 : UndoEnd::kRemove;
    if (end == UndoEnd::kGiveBack) kept = u"; --undo again tries what was not restored";
    if (error = EndUndo(*store, name, end); error != FsError::kNone) {
      reporter.Error(u"cannot mark the journal '" + journal_path + u"' as taken back: " +
                     Reason(error));
    }
  }
  reporter.Error(
      Number(tally.restored) + (options.dry_run ? u" to restore, " : u" restored, ") +
      Number(tally.not_restored) +
      (options.dry_run ? u" would not be restored" : u" not restored") +
      (reading.cut_short ? u"; the journal's last record was cut short and is left out" : u"") +
      kept);
  if (options.json) WriteJsonUndoSummary(console, options.dry_run, tally);
  console.Flush();
  const bool write_failed = !console.OutError().empty();
  if (write_failed) reporter.Error(u"write error: " + std::u16string(console.OutError()));
  return tally.not_restored == 0 && error == FsError::kNone && !write_failed ? kExitSuccess
                                                                             : kExitFailures;
}

}  // namespace hankaku
