// What a conversion run tells its front end while it works.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

enum class RunPhase { kScanning, kRenaming };

class Reporter {
 public:
  virtual ~Reporter() = default;

  // An item was renamed; `new_path` is its path now (its ancestors may
  // still be renamed later in the run), or null when ShowsNewPaths said no.
  // A reporter takes this or Renamed.
  virtual void Converted(const char16_t* /*new_path*/) {}

  // Whether Converted uses its path. A reporter that only counts the
  // renames saves the run building the new path of each a second time.
  virtual bool ShowsNewPaths() const { return true; }

  // The same, with the item's path before the run, `old_path`, for a
  // reporter that also tells where each item was. Its folders keep the
  // names they had before the run, as in `new_path`.
  virtual void Renamed(const char16_t* /*old_path*/, const char16_t* new_path) {
    Converted(new_path);
  }

  // An item could not be renamed; nothing was changed for it.
  virtual void RenameFailed(const char16_t* old_path, const char16_t* new_path, FsError why) = 0;

  // An item whose path would not fit the path limit was left alone, and a
  // folder's contents were not read.
  virtual void Skipped(std::u16string_view folder, std::u16string_view name) = 0;

  // A folder beneath the chosen one could not be read; its contents stay.
  virtual void FolderUnreadable(const char16_t* path, FsError why) = 0;

  // Items handled so far in `phase`; called often, so keep it cheap.
  virtual void Progress(RunPhase /*phase*/, uint64_t /*items*/) {}
};

}  // namespace hankaku
