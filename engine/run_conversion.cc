#include "engine/run_conversion.h"

#include <new>
#include <optional>

#include "engine/entry_list.h"
#include "engine/text.h"

namespace hankaku {
namespace {

RunSummary Convert(const char16_t* folder, ConversionRun& run) {
  const size_t length = TextLength(folder);
  if (length == 0) return {RunStatus::kNoFolder};
  if (length >= run.syntax().capacity) return {RunStatus::kFolderTooLong};
  WriteText(run.path(), folder);
  WriteText(run.new_path(), folder);

  EntryList root(run.arena());
  if (const FsError error = root.Scan(run.path(), run); error != FsError::kNone) {
    return {RunStatus::kFolderUnreadable, error};
  }
  // A stopped scan holds only part of the tree: nothing of it is renamed.
  if (!run.StopRequested()) root.Rename(run.path(), run);
  if (run.journal_error() != FsError::kNone) {
    return {RunStatus::kJournalFailed, run.journal_error(), run.tally()};
  }
  return {run.stopped() ? RunStatus::kInterrupted : RunStatus::kCompleted, FsError::kNone,
          run.tally()};
}

}  // namespace

RunSummary RunConversion(const char16_t* folder, FileSystem& fs, Reporter& reporter,
                         const RunOptions& options) {
  // Only the scan allocates, and it ends before the first rename, so running
  // out of memory leaves the disk as it was; the tally still says so should a
  // front end's reporter run out while the renames report. With a journal,
  // each folder's plan allocates too, before any rename of that folder: a
  // run stopped there has renamed only what earlier plans recorded.
  std::optional<ConversionRun> run;
  try {
    run.emplace(fs, reporter, options.stop, options.conversion);
    run->set_journal(options.journal);
    return Convert(folder, *run);
  } catch (const std::bad_alloc&) {
    RunSummary summary{RunStatus::kOutOfMemory};
    if (run) summary.tally = run->tally();
    return summary;
  }
}

}  // namespace hankaku
