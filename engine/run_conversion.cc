#include "engine/run_conversion.h"

#include <new>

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
  root.Rename(run.path(), run);
  return {RunStatus::kCompleted, FsError::kNone, run.tally()};
}

}  // namespace

RunSummary RunConversion(const char16_t* folder, FileSystem& fs, Reporter& reporter) {
  try {
    ConversionRun run(fs, reporter);
    return Convert(folder, run);
  } catch (const std::bad_alloc&) {
    // The tree is built before anything is renamed, so running out of memory
    // here leaves the disk as it was.
    return {RunStatus::kOutOfMemory};
  }
}

}  // namespace hankaku
