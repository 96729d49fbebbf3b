// The refusal a rename within one folder would meet, seen without changing
// anything, in the order the kernel checks them: search permission on the
// folder, a read-only file system, a missing item, a taken name, write
// permission on the folder, an append-only folder, the sticky-folder rule,
// an immutable or append-only item, a mount point.
#pragma once

#include <string>
#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

class PosixRefusals {
 public:
  // The refusal of renaming `from` to `to` in `folder`, open as `dir_fd`.
  // A taken name is only said where another refusal would come after it;
  // otherwise it is left to Exists, which is asked next in any case.
  FsError Predict(std::u16string_view folder, int dir_fd, std::u16string_view from,
                  std::u16string_view to);

 private:
  // The refusals that depend only on the folder at `dir_fd`, before and
  // after the names are looked up.
  struct FolderRefusals {
    FsError before_lookup;
    FsError after_lookup;
    bool sticky;
    unsigned owner;
  };
  // Those of `folder`, looked up once for the renames in it one after
  // another.
  const FolderRefusals& Of(std::u16string_view folder, int dir_fd);

  std::u16string checked_folder_;
  FolderRefusals checked_ = {};
  // Reused for every call: the encoded names.
  std::string bytes_;
  std::string new_bytes_;
};

}  // namespace hankaku
