#include "cli/undo_cli.h"

#include "cli/cli_reporter.h"
#include "cli/folder_lock_cli.h"
#include "cli/json_reporter.h"
#include "cli/localized.h"
#include "cli/run_cli.h"
#include "engine/journal_catalog.h"
#include "engine/journal_reader.h"
#include "engine/undo.h"

namespace hankaku {
namespace {

// Widens each char to one unit without decoding, which is right only for ASCII text.
std::u16string Ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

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
    reporter_.Error(Localized(dry_run_ ? N_("would not restore '{1}' to '{2}': {3}")
                                       : N_("cannot restore '{1}' to '{2}': {3}"),
                              {new_path, old_path, LocalizedReason(why)}));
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
    reporter.Error(
        Localized("cannot read folder '{1}': {2}", {options.folder, LocalizedReason(error)}));
    return kExitUsage;
  }
  const std::u16string none_left = Localized("no run on '{1}' is left to take back", {absolute});
  std::u16string where;
  FsError error = FsError::kNone;
  // An undo that finds nothing makes nothing.
  const std::unique_ptr<JournalStore> store = host.OpenStateFolder(false, where, error);
  if (where.empty()) {
    // TRANSLATORS: {1} says what to set for a state folder.
    reporter.Error(Localized("cannot read the journals: {1}", {host.NoStateFolder()}));
    return kExitUsage;
  }
  if (error == FsError::kNotFound) {
    reporter.Error(none_left);
    return kExitUsage;
  }
  if (error != FsError::kNone) {
    reporter.Error(Localized("cannot read the journals in '{1}': {2}; nothing was restored",
                             {where, LocalizedReason(error)}));
    return kExitUsage;
  }
  std::unique_ptr<FolderLock> lock;
  if (!options.dry_run) {
    if (const int status =
            LockFolderOrSay(host, where, absolute, options, stop, reporter, LockedFor::kUndo, lock);
        status != kExitSuccess) {
      return status;
    }
  }

  // The newest run with something in its journal: a run killed before its
  // first rename leaves a journal that takes nothing back.
  std::string name;
  std::string passed_over;  // the journals from this one on take nothing back
  std::u16string journal_path;
  PackedJournalReading reading;
  for (;;) {
    if (error = FindNewest(*store, absolute, name, SameFolderOf(host), passed_over);
        error != FsError::kNone) {
      reporter.Error(
          name.empty()
              ? Localized("cannot read the journals in '{1}': {2}; nothing was restored",
                          {where, LocalizedReason(error)})
              : Localized("cannot trust the journal '{1}': {2}; nothing was restored",
                          {where + syntax.separator + Ascii(name), LocalizedReason(error)}));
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
      reporter.Error(
          Localized("cannot mark the journal '{1}' as being taken back: {2}; nothing was restored",
                    {journal_path, LocalizedReason(error)}));
      return kExitUsage;
    }
    JournalParser parser;
    if (error = store->Read(name, [&](std::string_view piece) { return parser.Feed(piece); });
        error != FsError::kNone) {
      reporter.Error(
          Localized("cannot read the journal '{1}': {2}", {journal_path, LocalizedReason(error)}));
      return kExitUsage;
    }
    reading = parser.FinishPacked();
    if (reading.defect != JournalDefect::kNone) {
      std::string aside;
      const Digits byte(reading.damaged_at);
      reporter.Error(
          !options.dry_run && SetAside(*store, name, aside) == FsError::kNone
              // TRANSLATORS: {3} is the journal's new name.
              ? Localized("the journal '{1}' is damaged at byte {2}; nothing was restored; it is "
                          "set aside as '{3}', so that --undo goes on to the run before",
                          {journal_path, byte, Ascii(aside)})
              : Localized("the journal '{1}' is damaged at byte {2}; nothing was restored",
                          {journal_path, byte}));
      return kExitUsage;
    }
    if (reading.journal.batches() > 0) break;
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
    reporter.Error(Localized("cannot read folder '{1}': {2}",
                             {options.folder, LocalizedReason(tally.folder_error)}));
    if (!options.dry_run) EndUndo(*store, name, UndoEnd::kGiveBack);
    return kExitUsage;
  }
  bool kept = false;
  if (!options.dry_run) {
    // Taken back for what was restored: items that may be restored later
    // leave the journal to take back again; items gone for good leave it
    // for the record, and a second --undo goes on to the run before.
    const UndoEnd end = tally.may_pass > 0       ? UndoEnd::kGiveBack
                        : tally.not_restored > 0 ? UndoEnd::kKeepUndone
                                                 : UndoEnd::kRemove;
    kept = end == UndoEnd::kGiveBack;
    if (error = EndUndo(*store, name, end); error != FsError::kNone) {
      reporter.Error(Localized("cannot mark the journal '{1}' as taken back: {2}",
                               {journal_path, LocalizedReason(error)}));
    }
  }
  std::u16string summary =
      // TRANSLATORS: the summary of an undo (a dry run of one): {1}
      // restored, {2} not restored.
      Localized(options.dry_run ? N_("{1} to restore, {2} would not be restored")
                                : N_("{1} restored, {2} not restored"),
                {Digits(tally.restored), Digits(tally.not_restored)});
  if (reading.cut_short) {
    // TRANSLATORS: {1} is the summary of an undo, which this adds to.
    summary = Localized("{1}; the journal's last record was cut short and is left out", {summary});
  }
  // TRANSLATORS: {1} is the summary of an undo, which this adds to.
  if (kept) summary = Localized("{1}; --undo again tries what was not restored", {summary});
  reporter.Error(summary);
  if (options.json) WriteJsonUndoSummary(console, options.dry_run, tally);
  console.Flush();
  const bool write_failed = !console.OutError().empty();
  if (write_failed) reporter.Error(Localized("write error: {1}", {console.OutError()}));
  return tally.not_restored == 0 && error == FsError::kNone && !write_failed ? kExitSuccess
                                                                             : kExitFailures;
}

}  // namespace hankaku
