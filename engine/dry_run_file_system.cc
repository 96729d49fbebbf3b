#include "engine/dry_run_file_system.h"

#include <functional>

namespace hankaku {

FsError DryRunFileSystem::Rename(FolderRef in, const char16_t* from, const char16_t* to,
                                 size_t name_pos) {
  // A name an earlier rename took lies in a folder whose own checks pass:
  // in a folder that may not be searched or written, or on a read-only
  // file system, every rename is refused and none takes a name. What is
  // left to refuse is the item itself (another user's in a sticky folder,
  // an immutable or append-only one, a mount point), which the system
  // looks at only once it has found the new name free, as CheckRename
  // does for a name taken on disk.
  if (taken_->Contains(Key(to)) && real_.Exists(in, from)) return FsError::kAlreadyExists;
  // The other refusals come first: the platform may check them before it
  // looks the names up (a folder that may not be searched hides its items).
  if (const FsError refusal = real_.CheckRename(in, from, to, name_pos);
      refusal != FsError::kNone) {
    return refusal;
  }
  if (!real_.Exists(in, from)) return FsError::kNotFound;
  if (Exists(in, to)) return FsError::kAlreadyExists;
  taken_->Take(Key(to));
  return FsError::kNone;
}

bool DryRunFileSystem::Exists(FolderRef in, const char16_t* path) {
  return taken_->Contains(Key(path)) || real_.Exists(in, path);
}

std::unique_ptr<FileSystem> DryRunFileSystem::ForWorker(unsigned workers) {
  std::unique_ptr<FileSystem> real = real_.ForWorker(workers);
  if (real == nullptr) return nullptr;
  return std::unique_ptr<FileSystem>(new DryRunFileSystem(std::move(real), taken_));
}

DryRunFileSystem::TakenNames::Part& DryRunFileSystem::TakenNames::PartOf(
    const std::u16string& path) {
  return parts_[std::hash<std::u16string>{}(path) % parts_.size()];
}

bool DryRunFileSystem::TakenNames::Contains(const std::u16string& path) {
  Part& part = PartOf(path);
  std::lock_guard lock(part.mutex);
  return part.paths.contains(path);
}

void DryRunFileSystem::TakenNames::Take(std::u16string path) {
  Part& part = PartOf(path);
  std::lock_guard lock(part.mutex);
  part.paths.insert(std::move(path));
}

const std::u16string& DryRunFileSystem::Key(const char16_t* path) {
  key_.assign(path);
  real_.FoldCase(key_);
  return key_;
}

}  // namespace hankaku
