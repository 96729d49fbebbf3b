#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/utf8_names.h"
#include "platform/posix_errors.h"

namespace hankaku {
namespace {

// Deep enough for any real tree; deeper folders are opened by path.
constexpr size_t kMaxOpenFolders = 64;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Whether `folder` is `outer` or lies beneath it.
bool IsWithin(std::u16string_view folder, std::u16string_view outer) {
  if (!SameText(folder.substr(0, outer.size()), outer)) return false;
  return folder.size() == outer.size() || folder[outer.size()] == u'/' || outer.ends_with(u'/');
}

// Reports each item of the open folder `fd`. Linux gives the type in the
// listing, so no item needs an lstat of its own unless its file system does
// not say (DT_UNKNOWN).
template <class Report>
int ReadItems(int fd, std::vector<char>& buffer, const Report& report) {
  const auto type_of = [fd](const char* name, unsigned char type, bool& is_folder, bool& is_link) {
    if (type == DT_UNKNOWN) {
      struct stat status;
      // An item that vanished is taken as a file; renaming it fails and is
      // reported later.
      const bool known = fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
      is_folder = known && S_ISDIR(status.st_mode);
      is_link = known && S_ISLNK(status.st_mode);
    } else {
      is_folder = type == DT_DIR;
      is_link = type == DT_LNK;
    }
  };
#if defined(__linux__)
  buffer.resize(64 * 1024);
  for (;;) {
    const ssize_t size = getdents64(fd, buffer.data(), buffer.size());
    if (size < 0) return errno;
    if (size == 0) return 0;
    for (ssize_t at = 0; at < size;) {
      const auto* item = reinterpret_cast<const dirent64*>(buffer.data() + at);
      at += item->d_reclen;
      bool is_folder, is_link;
      type_of(item->d_name, item->d_type, is_folder, is_link);
      report(item->d_name, is_folder, is_link);
    }
  }
#else
  (void)buffer;
  DIR* dir = fdopendir(dup(fd));
  if (dir == nullptr) return errno;
  int error = 0;
  for (;;) {
    errno = 0;
    const dirent* item = readdir(dir);
    if (item == nullptr) {
      error = errno;
      break;
    }
    bool is_folder, is_link;
    type_of(item->d_name, item->d_type, is_folder, is_link);
    report(item->d_name, is_folder, is_link);
  }
  closedir(dir);
  return error;
#endif
}

}  // namespace

PosixFileSystem::~PosixFileSystem() { CloseFrom(0); }

PathSyntax PosixFileSystem::syntax() const {
  return PathSyntax{u'/', 4096, /*separator_after_separator=*/false};
}

FsError PosixFileSystem::ListFolder(const char16_t* path, FolderVisitor& visitor) {
  bool reused;
  FsError error;
  const int fd = FolderDescriptor(path, reused, error);
  if (fd < 0) return error;
  if (reused && lseek(fd, 0, SEEK_SET) != 0) return FsErrorFromErrno(errno);
  return FsErrorFromErrno(
      ReadItems(fd, listing_, [&](const char* name, bool is_folder, bool is_link) {
        name_.clear();
        DecodeName(name, name_);
        visitor.Visit(FolderItem{name_, is_folder, is_link});
      }));
}

FsError PosixFileSystem::Rename(const char16_t* from, const char16_t* to, size_t name_pos) {
  // Only the names are read: the folder part can be long, and a run renames
  // every changed item.
  const std::u16string_view old_name(from + name_pos);
  const std::u16string_view new_name(to + name_pos);
  const size_t slash = name_pos - 1;
  FsError error;
  const int dir_fd = ParentDescriptor(std::u16string_view(from, name_pos), slash, error);
  if (dir_fd < 0) return error;

  bytes_.clear();
  EncodeName(old_name, bytes_);
  new_bytes_.clear();
  EncodeName(new_name, new_bytes_);
  // The parent is the last folder of the chain.
  if (const int result =
          RenameNoReplace(dir_fd, bytes_.c_str(), new_bytes_.c_str(), chain_.back().device);
      result != 0) {
    return FsErrorFromErrno(result);
  }
  // Folders of the chain at or beneath the renamed item are no longer where
  // their paths say.
  const std::u16string_view old_path(from, name_pos + old_name.size());
  for (size_t i = 0; i < chain_.size(); ++i) {
    if (IsWithin(chain_[i].path, old_path)) {
      CloseFrom(i);
      break;
    }
  }
  return FsError::kNone;
}

bool PosixFileSystem::Exists(const char16_t* path) {
  const std::u16string_view item(path);
  const size_t slash = item.rfind(u'/');
  FsError error;
  const int dir_fd =
      slash == std::u16string_view::npos ? AT_FDCWD : ParentDescriptor(item, slash, error);
  if (dir_fd == -1) return false;
  bytes_.clear();
  EncodeName(item.substr(slash + 1), bytes_);
  struct stat status;
  return fstatat(dir_fd, bytes_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

int PosixFileSystem::ParentDescriptor(std::u16string_view path, size_t slash, FsError& error) {
  bool reused;
  return FolderDescriptor(path.substr(0, slash == 0 ? 1 : slash), reused, error);
}

int PosixFileSystem::FolderDescriptor(std::u16string_view folder, bool& reused, FsError& error) {
  while (!chain_.empty() && !IsWithin(folder, chain_.back().path)) CloseFrom(chain_.size() - 1);
  reused = !chain_.empty() && chain_.back().path.size() == folder.size();
  if (reused) return chain_.back().fd;

  while (chain_.empty() || chain_.back().path.size() != folder.size()) {
    std::u16string_view path = folder;
    int fd;
    if (chain_.empty()) {
      bytes_.clear();
      EncodeName(folder, bytes_);
      fd = open(bytes_.c_str(), kFolderFlags);
    } else {
      // One more name beneath the last open folder. A folder that has been
      // replaced by a link since it was listed is not followed.
      const std::u16string& outer = chain_.back().path;
      const size_t start = outer.ends_with(u'/') ? outer.size() : outer.size() + 1;
      const size_t end = std::min(folder.find(u'/', start), folder.size());
      path = folder.substr(0, end);
      bytes_.clear();
      EncodeName(folder.substr(start, end - start), bytes_);
      fd = openat(chain_.back().fd, bytes_.c_str(), kFolderFlags | O_NOFOLLOW);
    }
    if (fd < 0) {
      error = FsErrorFromErrno(errno);
      return -1;
    }
    chain_.push_back(OpenFolder{std::u16string(path), fd, {}});
    if (chain_.size() > kMaxOpenFolders) {
      // Too deep to keep every level open: drop one from the middle. The
      // chain still holds the top folders and the last ones used, so any
      // folder can be reached again by single names from an open one above
      // it, never by a whole path that may be past the kernel's limit.
      close(chain_[kMaxOpenFolders / 2].fd);
      chain_.erase(chain_.begin() + kMaxOpenFolders / 2);
    }
  }
  return chain_.back().fd;
}

void PosixFileSystem::CloseFrom(size_t index) {
  for (size_t i = index; i < chain_.size(); ++i) close(chain_[i].fd);
  chain_.resize(index);
}

}  // namespace hankaku
