#include "engine/dry_run_file_system.h"

namespace hankaku {

FsError DryRunFileSystem::Rename(const char16_t* from, const char16_t* to, size_t /*name_pos*/) {
  if (!real_.Exists(from)) return FsError::kNotFound;
  if (Exists(to)) return FsError::kAlreadyExists;
  taken_.emplace(to);
  return FsError::kNone;
}

bool DryRunFileSystem::Exists(const char16_t* path) {
  return taken_.contains(path) || real_.Exists(path);
}

}  // namespace hankaku
