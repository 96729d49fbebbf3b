#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <utility>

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
  CloseOwnListing();
  chain_.CloseAll();
  if (own_root_.fd >= 0) close(own_root_.fd);
}

FsError PosixFileSystem::Confine(const char16_t* root) {
  CloseOwnListing();
  return chain_.Confine(root);
}

PathSyntax PosixFileSystem::syntax() const {
  return PathSyntax{u'/', 4096, /*separator_after_separator=*/false, NAME_MAX,
                    /*name_limit_in_utf8=*/true};
}

std::u16string_view PosixFileSystem::NameInWorkedFolder(std::u16string_view path) const {
  if (work_in_fd_ < 0 || path.size() <= work_in_.size() || !IsWithin(path, work_in_)) return {};
  const std::u16string_view name = path.substr(StartBeneath(work_in_));
  return name.find(u'/') == std::u16string_view::npos ? name : std::u16string_view();
}

FsError PosixFileSystem::ListFolder(const char16_t* path, FolderVisitor& visitor) {
  CloseOwnListing();
  bool reused = false;
  int fd;
  // A folder of the kept folder worked in is opened by its name from there,
  // as the listing's own descriptor, which may then be kept as it is: the
  // chain is neither walked nor changed, and no copy is made to keep it.
  if (const std::u16string_view name = NameInWorkedFolder(path); !name.empty()) {
    bytes_.clear();
    EncodeName(name, bytes_);
    fd = chain_.OpenFolder(work_in_fd_, bytes_.c_str(), PosixFolderChain::OpenAs::kName);
    if (fd < 0) return FsErrorFromErrno(errno);
    own_listing_fd_ = fd;
  } else {
    FsError error;
    fd = FolderDescriptor(path, reused, error);
    if (fd < 0) return error;
  }
  const auto fail = [this](int error) {
    CloseOwnListing();
    return FsErrorFromErrno(error);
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
  listed_fd_ = fd;
  return FsError::kNone;
}

void PosixFileSystem::CloseOwnListing() {
  listed_fd_ = -1;
  if (own_listing_fd_ >= 0) close(std::exchange(own_listing_fd_, -1));
}

KeptFolder PosixFileSystem::KeepListedFolder() {
  // The folder listed last is still open, as its own descriptor or the
  // chain's last: nothing was opened since.
  const int fd = std::exchange(listed_fd_, -1);
  if (fd < 0) return kNotKept;
  if (fd != own_listing_fd_) return kept_->Keep(fd);
  own_listing_fd_ = -1;
  return kept_->Adopt(fd);
}

void PosixFileSystem::WorkIn(std::u16string_view folder, KeptFolder kept) {
  work_in_fd_ = kept == kNotKept ? -1 : kept_->Descriptor(kept);
  work_in_.assign(work_in_fd_ < 0 ? std::u16string_view() : folder);
  // A wide folder is worked in slice after slice, and alone one rename at a
  // time: its device is looked up once, not at each slice, where a share
  // answers each look-up with a round trip. No kept folder takes another's
  // place, so the device cannot be another folder's.
  if (kept != kNotKept && kept != work_in_device_of_) {
    work_in_device_ = {};
    work_in_device_of_ = kept;
  }
}

void PosixFileSystem::ReleaseFolder(KeptFolder kept) {
  if (work_in_fd_ >= 0 && work_in_fd_ == kept_->Descriptor(kept)) WorkIn({}, kNotKept);
  kept_->Release(kept);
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
  // The parent is the kept folder worked in or the last folder of the
  // chain, so no folder of the chain lies at or beneath the renamed item:
  // every path it holds stays true.
  FolderDevice& device = dir_fd == work_in_fd_ ? work_in_device_ : chain_.LastDevice();
  return FsErrorFromErrno(RenameNoReplace(dir_fd, bytes_.c_str(), new_bytes_.c_str(), device));
}

bool PosixFileSystem::OnOtherFileSystem(int dir_fd, const char* name) {
  struct stat status;
  // A folder that cannot be looked at is entered, and its listing fails
  // with the reason.
  return fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
         status.st_dev != first_device_->device;
}

FsError PosixFileSystem::CheckRename(const char16_t* from, const char16_t* to, size_t name_pos) {
  const std::u16string_view folder(from, name_pos);
  FsError error;
  const int dir_fd = ParentDescriptor(folder, name_pos - 1, error);
  if (dir_fd < 0) return error;
  return refusals_.Predict(folder, dir_fd, from + name_pos, to + name_pos);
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
  if (work_in_fd_ >= 0 && SameText(folder, work_in_)) {
    reused = true;
    return work_in_fd_;
  }
  return chain_.Descriptor(folder, reused, error);
}

}  // namespace hankaku
