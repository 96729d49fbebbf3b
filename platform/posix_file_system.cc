#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "engine/utf8_names.h"
#include "platform/posix_errors.h"
#include "platform/posix_listing.h"

namespace hankaku {

PosixFileSystem::PosixFileSystem(size_t folder_budget, size_t kept_budget)
    : root_(&own_root_),
      chain_(folder_budget, *root_),
      own_kept_(std::make_unique<PosixKeptFolders>(kept_budget)),
      kept_(own_kept_.get()) {}

PosixFileSystem::PosixFileSystem(size_t folder_budget, PosixFolderChain::Root& root,
                                 PosixKeptFolders& kept)
    : root_(&root), chain_(folder_budget, root), kept_(&kept) {}

std::unique_ptr<FileSystem> PosixFileSystem::ForWorker(unsigned workers) {
  // Threads that would go beyond the budget between them would take the
  // descriptors it leaves to the rest of the process.
  const size_t share = chain_.budget() / std::max(workers, 1u);
  if (share < kMinOpenFolders) return nullptr;
  auto copy = std::unique_ptr<PosixFileSystem>(new PosixFileSystem(share, *root_, *kept_));
  copy->one_file_system_ = one_file_system_;
  copy->first_device_ = first_device_;
  return copy;
}

PosixFileSystem::~PosixFileSystem() {
  chain_.CloseAll();
  if (own_root_.fd >= 0) close(own_root_.fd);
}

FsError PosixFileSystem::Confine(const char16_t* root) { return chain_.Confine(root); }

PathSyntax PosixFileSystem::syntax() const {
  return PathSyntax{u'/', 4096, /*separator_after_separator=*/false, NAME_MAX,
                    /*name_limit_in_utf8=*/true};
}

int PosixFileSystem::KeptDescriptor(FolderRef in, std::u16string_view folder) const {
  if (in.kept == kNotKept || !SameText(folder, in.path)) return -1;
  return kept_->Descriptor(in.kept);
}

std::u16string_view PosixFileSystem::NameIn(FolderRef in, std::u16string_view path) {
  if (in.kept == kNotKept || path.size() <= in.path.size() || !IsWithin(path, in.path)) return {};
  const std::u16string_view name = path.substr(StartBeneath(in.path));
  return name.find(u'/') == std::u16string_view::npos ? name : std::u16string_view();
}

ListedFolder PosixFileSystem::ListFolder(const char16_t* path, FolderRef in,
                                         FolderVisitor& visitor) {
  const std::u16string_view folder(path);
  bool reused = false;
  int fd;
  // The listing's own descriptor, which is kept as it is or closed.
  int own_fd = -1;
  // A folder of the kept folder `in` is opened by its name from there: the
  // chain is neither walked nor changed, and no copy is made to keep it.
  const std::u16string_view name = NameIn(in, folder);
  if (const int in_fd = name.empty() ? -1 : kept_->Descriptor(in.kept); in_fd >= 0) {
    bytes_.clear();
    EncodeName(name, bytes_);
    fd = chain_.OpenFolder(in_fd, bytes_.c_str(), PosixFolderChain::OpenAs::kName);
    if (fd < 0) return {FsErrorFromErrno(errno)};
    own_fd = fd;
  } else {
    FsError error;
    fd = FolderDescriptor({}, folder, reused, error);
    if (fd < 0) return {error};
  }
  const auto fail = [own_fd](int error) {
    if (own_fd >= 0) close(own_fd);
    return ListedFolder{FsErrorFromErrno(error)};
  };
  if (reused && lseek(fd, 0, SEEK_SET) != 0) return fail(errno);
  if (one_file_system_ && !first_device_->known) {
    struct stat status;
    if (fstat(fd, &status) != 0) return fail(errno);
    first_device_->device = status.st_dev;
    first_device_->known = true;
  }
  const int read_error =
      ReadItems(fd, listing_, [&](const char* name, bool is_folder, bool is_link) {
        // A folder the run may not enter is listed as a link, which is
        // renamed and never entered.
        if (one_file_system_ && is_folder && !is_link) is_link = OnOtherFileSystem(fd, name);
        name_.clear();
        DecodeName(name, name_);
        visitor.Visit(FolderItem{name_, is_folder, is_link});
      });
  if (read_error != 0) return fail(read_error);
  if (!visitor.KeepFolder()) {
    if (own_fd >= 0) close(own_fd);
    return {FsError::kNone};
  }
  // The chain's descriptor stays the chain's: the kept folder is a copy.
  return {FsError::kNone, own_fd >= 0 ? kept_->Adopt(own_fd) : kept_->Keep(fd)};
}

void PosixFileSystem::ReleaseFolder(KeptFolder kept) { kept_->Release(kept); }

FsError PosixFileSystem::Rename(FolderRef in, const char16_t* from, const char16_t* to,
                                size_t name_pos) {
  // Only the names are read: the folder part can be long, and a run renames
  // every changed item.
  const std::u16string_view old_name(from + name_pos);
  const std::u16string_view new_name(to + name_pos);
  const size_t slash = name_pos - 1;
  FsError error;
  const int dir_fd = ParentDescriptor(in, std::u16string_view(from, name_pos), slash, error);
  if (dir_fd < 0) return error;

  bytes_.clear();
  EncodeName(old_name, bytes_);
  new_bytes_.clear();
  EncodeName(new_name, new_bytes_);
  // The parent is the kept folder `in` or the last folder of the chain, so
  // no folder of the chain lies at or beneath the renamed item: every path
  // it holds stays true.
  FolderDevice* device = &chain_.LastDevice();
  if (in.kept != kNotKept && dir_fd == kept_->Descriptor(in.kept)) {
    if (in.kept != kept_device_of_) {
      kept_device_ = {};
      kept_device_of_ = in.kept;
    }
    device = &kept_device_;
  }
  return FsErrorFromErrno(RenameNoReplace(dir_fd, bytes_.c_str(), new_bytes_.c_str(), *device));
}

bool PosixFileSystem::OnOtherFileSystem(int dir_fd, const char* name) {
  struct stat status;
  // A folder that cannot be looked at is entered, and its listing fails
  // with the reason.
  return fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         status.st_dev != first_device_->device;
}

FsError PosixFileSystem::CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                                     size_t name_pos) {
  const std::u16string_view folder(from, name_pos);
  FsError error;
  const int dir_fd = ParentDescriptor(in, folder, name_pos - 1, error);
  if (dir_fd < 0) return error;
  return refusals_.Predict(folder, dir_fd, from + name_pos, to + name_pos);
}

bool PosixFileSystem::Exists(FolderRef in, const char16_t* path) {
  const std::u16string_view item(path);
  const size_t slash = item.rfind(u'/');
  FsError error;
  const int dir_fd =
      slash == std::u16string_view::npos ? AT_FDCWD : ParentDescriptor(in, item, slash, error);
  if (dir_fd == -1) return false;
  bytes_.clear();
  EncodeName(item.substr(slash + 1), bytes_);
  struct stat status;
  return fstatat(dir_fd, bytes_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

int PosixFileSystem::ParentDescriptor(FolderRef in, std::u16string_view path, size_t slash,
                                      FsError& error) {
  bool reused;
  return FolderDescriptor(in, path.substr(0, slash == 0 ? 1 : slash), reused, error);
}

int PosixFileSystem::FolderDescriptor(FolderRef in, std::u16string_view folder, bool& reused,
                                      FsError& error) {
  if (const int fd = KeptDescriptor(in, folder); fd >= 0) {
    reused = true;
    return fd;
  }
  return chain_.Descriptor(folder, reused, error);
}

}  // namespace hankaku
