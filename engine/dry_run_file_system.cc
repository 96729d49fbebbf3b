#include "engine/dry_run_file_system.h"

namespace hankaku {

ListedFolder DryRunFileSystem::ListFolder(const char16_t* path, FolderRef in,
                                          FolderVisitor& visitor) {
  const ListedFolder listed = real_.ListFolder(path, in, visitor);
  // A folder beneath one the renames moved is listed where it is.
  if (listed.error != FsError::kNotFound || NothingRenamed() || !Relocate(path, from_)) {
    return listed;
  }
  return real_.ListFolder(from_.c_str(), {}, visitor);
}

FsError DryRunFileSystem::Rename(FolderRef in, const char16_t* from, const char16_t* to,
                                 size_t name_pos) {
  FolderRef real_in;
  const FsError item = Find(in, from, from_, real_in);
  // The new name goes beside the item, wherever its folder is.
  const std::u16string_view new_name(to + name_pos);
  const size_t real_name_pos = from_.size() - std::u16string_view(from + name_pos).size();
  to_.assign(from_, 0, real_name_pos).append(new_name);
  const Record::Seen taken = Look(to);
  // A name an earlier rename took lies in a folder whose own checks pass:
  // in a folder that may not be searched or written, or on a read-only
  // file system, every rename is refused and none takes a name. What is
  // left to refuse is the item itself (another user's in a sticky folder,
  // an immutable or append-only one, a mount point), which the system
  // looks at only once it has found the new name free, as CheckRename
  // does for a name taken on disk.
  if (taken.what == Record::Seen::kRenamed) {
    if (item == FsError::kNone) return FsError::kAlreadyExists;
    if (item != FsError::kNotFound) return item;
  }
  // The other refusals come first: the platform may check them before it
  // looks the names up (a folder that may not be searched hides its items).
  if (const FsError refusal = real_.CheckRename(real_in, from_.c_str(), to_.c_str(), real_name_pos);
      refusal != FsError::kNone) {
    return refusal;
  }
  if (item != FsError::kNone) return item;
  if (taken.what == Record::Seen::kUntouched) {
    const FsError on_disk = real_.Exists(real_in, to_.c_str());
    if (on_disk == FsError::kNone) return FsError::kAlreadyExists;
    if (on_disk != FsError::kNotFound) return on_disk;
  }
  // The item keeps its name on disk: that is what the new path leads to.
  // Asked of the item, which is there: the folder may ignore case.
  const bool folds = real_.FoldsCaseIn(real_in, from_.c_str(), real_name_pos);
  const std::u16string old_key(Split(Key(from, folds)).second);
  const auto [folder, new_key] = Split(Key(to, folds));
  (folds ? folded_ : exact_)
      ->Renamed(folder, old_key, new_key, std::u16string_view(from_).substr(real_name_pos));
  return FsError::kNone;
}

FsError DryRunFileSystem::Exists(FolderRef in, const char16_t* path) {
  FolderRef real_in;
  return Find(in, path, from_, real_in);
}

FsError DryRunFileSystem::CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                                      size_t name_pos) {
  FolderRef real_in;
  Find(in, from, from_, real_in);
  const size_t real_name_pos = from_.size() - std::u16string_view(from + name_pos).size();
  to_.assign(from_, 0, real_name_pos).append(to + name_pos);
  return real_.CheckRename(real_in, from_.c_str(), to_.c_str(), real_name_pos);
}

FsError DryRunFileSystem::Find(FolderRef in, const char16_t* path, std::u16string& real_path,
                               FolderRef& real_in) {
  const std::u16string_view text(path);
  const Record::Seen seen = Look(text);
  real_in = in;
  if (seen.what == Record::Seen::kUntouched) {
    const FsError error = real_.Exists(in, path);
    if (error == FsError::kNotFound && !NothingRenamed() && Relocate(text, real_path)) {
      real_in = {};
      return real_.Exists({}, real_path.c_str());
    }
    real_path.assign(text);
    return error;
  }
  // Renamed to or from: the item of the old name in the same folder, or
  // nothing.
  const size_t name_pos = text.rfind(separator_) + 1;
  if (Relocate(text, real_path)) {
    real_in = {};
  } else {
    real_path.assign(text);
  }
  if (seen.what == Record::Seen::kFree) return FsError::kNotFound;
  real_path.resize(real_path.size() - (text.size() - name_pos));
  real_path += seen.old_name;
  return FsError::kNone;
}

bool DryRunFileSystem::Relocate(std::u16string_view path, std::u16string& real_path) {
  // The deepest folder above the path that a rename moved.
  for (size_t end = path.rfind(separator_); end != std::u16string_view::npos && end > 0;
       end = path.rfind(separator_, end - 1)) {
    const std::u16string_view above = path.substr(0, end);
    const Record::Seen seen = Look(above);
    if (seen.what != Record::Seen::kRenamed) continue;
    // It is the item of the old name in its own folder, which may have
    // moved as well.
    const size_t name_pos = above.rfind(separator_) + 1;
    if (!Relocate(above, real_path)) real_path.assign(above);
    real_path.resize(real_path.size() - (above.size() - name_pos));
    real_path.append(seen.old_name).append(path.substr(end));
    return true;
  }
  return false;
}

std::unique_ptr<FileSystem> DryRunFileSystem::ForWorker(unsigned workers) {
  std::unique_ptr<FileSystem> real = real_.ForWorker(workers);
  if (real == nullptr) return nullptr;
  return std::unique_ptr<FileSystem>(new DryRunFileSystem(std::move(real), exact_, folded_));
}

DryRunFileSystem::Record::Part& DryRunFileSystem::Record::PartOf(std::u16string_view folder) {
  return parts_[Hash{}(folder) % parts_.size()];
}

DryRunFileSystem::Record::Seen DryRunFileSystem::Record::Look(std::u16string_view folder,
                                                              std::u16string_view name) {
  Part& part = PartOf(folder);
  std::lock_guard lock(part.mutex);
  const auto in = part.folders.find(folder);
  if (in == part.folders.end()) return {};
  const auto found = in->second.find(name);
  if (found == in->second.end()) return {};
  if (found->second.empty()) return {Seen::kFree, {}};
  return {Seen::kRenamed, found->second};
}

void DryRunFileSystem::Record::Renamed(std::u16string_view folder, std::u16string_view old_key,
                                       std::u16string_view new_key, std::u16string_view old_name) {
  Part& part = PartOf(folder);
  {
    std::lock_guard lock(part.mutex);
    auto in = part.folders.find(folder);
    if (in == part.folders.end()) in = part.folders.emplace(folder, Map<std::u16string>()).first;
    Map<std::u16string>& names = in->second;
    names.insert_or_assign(std::u16string(new_key), std::u16string(old_name));
    names.insert_or_assign(std::u16string(old_key), std::u16string());
  }
  any_.store(true, std::memory_order_release);
}

void DryRunFileSystem::Record::Forget(std::u16string_view folder) {
  Part& part = PartOf(folder);
  std::lock_guard lock(part.mutex);
  if (const auto in = part.folders.find(folder); in != part.folders.end()) part.folders.erase(in);
}

void DryRunFileSystem::FinishedRenamesIn(FolderRef in) {
  if (NothingRenamed()) return;
  // The folder as the key of a path in it gives it: a platform may fold
  // the last name of a path alone.
  std::u16string item(in.path);
  if (real_.syntax().SeparatorAfter(item)) item += separator_;
  item += u'x';
  for (const bool folds : {false, true}) {
    Record* record = folds ? folded_ : exact_;
    if (!record->empty()) record->Forget(Split(Key(item, folds)).first);
  }
}

DryRunFileSystem::Record::Seen DryRunFileSystem::Look(std::u16string_view path) {
  if (!exact_->empty()) {
    const auto [folder, name] = Split(Key(path, /*folds=*/false));
    Record::Seen seen = exact_->Look(folder, name);
    if (seen.what != Record::Seen::kUntouched) return seen;
  }
  if (folded_->empty()) return {};
  const auto [folder, name] = Split(Key(path, /*folds=*/true));
  return folded_->Look(folder, name);
}

const std::u16string& DryRunFileSystem::Key(std::u16string_view path, bool folds) {
  key_.assign(path);
  if (folds) real_.FoldCase(key_);
  return key_;
}

std::pair<std::u16string_view, std::u16string_view> DryRunFileSystem::Split(
    std::u16string_view key) const {
  const size_t end = key.rfind(separator_);
  if (end == std::u16string_view::npos) return {{}, key};
  return {key.substr(0, end), key.substr(end + 1)};
}

}  // namespace hankaku
