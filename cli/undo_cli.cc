#include "cli/undo_cli.h"

#include <limits>

#include "cli/cli_reporter.h"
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

  void Restored(const char16_t* old_path) override { reporter_.Converted(old_path); }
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
         unsigned jobs) {
  const PathSyntax syntax = fs.syntax();
  const std::u16string folder = TrimTrailingSeparators(options.folder, syntax.separator);
  CliReporter reporter(console, options, syntax.capacity);
  std::u16string absolute;
  if (const FsError error = host.Resolve(folder, absolute); error != FsError::kNone) {
    reporter.Error(u"cannot read folder '" + options.folder + u"': " + Reason(error));
    return kExitUsage;
  }
  std::u16string where;
  FsError error = FsError::kNone;
  const std::unique_ptr<JournalStore> store = host.OpenStateFolder(where, error);
  std::string name;
  if (store != nullptr) {
    error = FindNewest(*store, absolute, name, SameFolderOf(host));
  }
  if (error != FsError::kNone) {
    reporter.Error(u"cannot read the journals in '" + where + u"': " + Reason(error));
    return kExitUsage;
  }
  if (name.empty()) {
    reporter.Error(u"no run on '" + absolute + u"' is left to take back");
    return kExitUsage;
  }
  const std::u16string journal_path = where + syntax.separator + Ascii(name);
  std::string bytes;
  if (error = store->Read(name, std::numeric_limits<size_t>::max(), bytes);
      error != FsError::kNone) {
    reporter.Error(u"cannot read the journal '" + journal_path + u"': " + Reason(error));
    return kExitUsage;
  }
  const JournalReading reading = ReadJournal(bytes);
  if (reading.defect != JournalDefect::kNone) {
    reporter.Error(u"the journal '" + journal_path + u"' is damaged at byte " +
                   Number(reading.damaged_at) + u"; nothing was restored");
    return kExitUsage;
  }

  ConsoleUndoReporter undo_reporter(reporter, options.dry_run);
  const UndoTally tally =
      UndoRun(reading.journal, folder.c_str(), fs, undo_reporter, options.dry_run, jobs);
  reporter.EndProgress();
  if (!options.dry_run) {
    // Taken back, whatever was left alone: a second --undo goes on to the
    // run before. A journal with items left alone stays, for the record.
    if (error = MarkTakenBack(*store, name, tally.not_restored > 0); error != FsError::kNone) {
      reporter.Error(u"cannot mark the journal '" + journal_path + u"' as taken back: " +
                     Reason(error));
    }
  }
  reporter.Error(
      Number(tally.restored) + (options.dry_run ? u" to restore, " : u" restored, ") +
      Number(tally.not_restored) +
      (options.dry_run ? u" would not be restored" : u" not restored") +
      (reading.cut_short ? u"; the journal's last record was cut short and is left out" : u""));
  console.Flush();
  const bool write_failed = !console.OutError().empty();
  if (write_failed) reporter.Error(u"write error: " + std::u16string(console.OutError()));
  return tally.not_restored == 0 && error == FsError::kNone && !write_failed ? kExitSuccess
                                                                             : kExitFailures;
}

}  // namespace hankaku
