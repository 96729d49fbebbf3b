#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/utf8_names.h"
#include "platform/posix_errors.h"
#include "platform/posix_rename.h"

namespace hankaku {
namespace {

#if defined(O_PATH)
constexpr int kFolderOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Linux and the BSDs give the type in the listing; other systems, and some
// file systems, need one lstat for it.
void ItemType(DIR* dir, const dirent* item, bool& is_folder, bool& is_link) {
#if defined(DT_DIR)
  if (item->d_type != DT_UNKNOWN) {
    is_folder = item->d_type == DT_DIR;
    is_link = item->d_type == DT_LNK;
    return;
  }
#endif
  struct stat status;
  // An item that vanished is taken as a file; renaming it fails later and is
  // reported then.
  const bool known = fstatat(dirfd(dir), item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0;
  is_folder = known && S_ISDIR(status.st_mode);
  is_link = known && S_ISLNK(status.st_mode);
}

}  // namespace

PosixFileSystem::~PosixFileSystem() { ForgetFolder(); }

PathSyntax PosixFileSystem::syntax() const {
  return PathSyntax{u'/', 4096, /*separator_after_separator=*/false};
}

FsError PosixFileSystem::ListFolder(const char16_t* path, FolderVisitor& visitor) {
  bytes_.clear();
  EncodeName(path, bytes_);
  const int fd = open(bytes_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FsErrorFromErrno(errno);
  DIR* dir = fdopendir(fd);
  if (dir == nullptr) {
    const int error = errno;
    close(fd);
    return FsErrorFromErrno(error);
  }
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) {
      error = errno;
      break;
    }
    FolderItem listed{};
    ItemType(dir, item, listed.is_folder, listed.is_link);
    name_.clear();
    DecodeName(item->d_name, name_);
    listed.name = name_;
    visitor.Visit(listed);
  }
  closedir(dir);
  return FsErrorFromErrno(error);
}

FsError PosixFileSystem::Rename(const char16_t* from, const char16_t* to) {
  const std::u16string_view old_path(from);
  const std::u16string_view new_path(to);
  const size_t slash = old_path.rfind(u'/');
  if (slash == std::u16string_view::npos || new_path.size() <= slash ||
      new_path.substr(0, slash + 1) != old_path.substr(0, slash + 1) ||
      new_path.find(u'/', slash + 1) != std::u16string_view::npos) {
    return FsError::kInvalidName;  // not a rename within one folder
  }
  FsError error;
  const int dir_fd = FolderDescriptor(old_path.substr(0, slash == 0 ? 1 : slash), error);
  if (dir_fd < 0) return error;

  bytes_.clear();
  EncodeName(old_path.substr(slash + 1), bytes_);
  new_bytes_.clear();
  EncodeName(new_path.substr(slash + 1), new_bytes_);
  if (const int result = RenameNoReplace(dir_fd, bytes_.c_str(), new_bytes_.c_str()); result != 0) {
    return FsErrorFromErrno(result);
  }
  // The cached folder's path is stale once it or a folder above it moves.
  const std::u16string_view cached(cached_folder_);
  if (cached.substr(0, old_path.size()) == old_path &&
      (cached.size() == old_path.size() || cached[old_path.size()] == u'/')) {
    ForgetFolder();
  }
  return FsError::kNone;
}

bool PosixFileSystem::Exists(const char16_t* path) {
  bytes_.clear();
  EncodeName(path, bytes_);
  struct stat status;
  return lstat(bytes_.c_str(), &status) == 0;
}

int PosixFileSystem::FolderDescriptor(std::u16string_view folder, FsError& error) {
  if (cached_fd_ >= 0 && folder == cached_folder_) return cached_fd_;
  ForgetFolder();
  bytes_.clear();
  EncodeName(folder, bytes_);
  cached_fd_ = open(bytes_.c_str(), kFolderOpenFlags);
  if (cached_fd_ < 0) {
    error = FsErrorFromErrno(errno);
    return -1;
  }
  cached_folder_.assign(folder);
  return cached_fd_;
}

void PosixFileSystem::ForgetFolder() {
  if (cached_fd_ >= 0) close(cached_fd_);
  cached_fd_ = -1;
  cached_folder_.clear();
}

}  // namespace hankaku
