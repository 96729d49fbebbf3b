#include "engine/dry_run_file_system.h"

namespace hankaku {

FsError DryRunFileSystem::Rename(const char16_t* from, const char16_t* to, size_t name_pos) {
  // The platform's refusals come first: it may check them before it looks
  // the names up (a folder that may not be searched hides its items).
  if (const FsError refusal = real_.CheckRename(from, to, name_pos); refusal != FsError::kNone) {
    return refusal;
  }
  if (!real_.Exists(from)) return FsError::kNotFound;
  if (Exists(to)) return FsError::kAlreadyExists;
  taken_.emplace(to);
  return FsError::kNone;
}

bool DryRunFileSystem::Exists(const char16_t* path) {
  return taken_.contains(path) || real_.Exists(path);
}

}  // namespace hankaku
