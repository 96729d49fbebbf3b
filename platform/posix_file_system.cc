#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/capability.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/utf8_names.h"
#include "platform/posix_errors.h"

namespace hankaku {
namespace {

// Deep enough for any real tree; deeper folders are opened again, name by
// name from an open folder above them.
constexpr size_t kMaxOpenFolders = 64;
// The chain needs its first folder and the one in use.
constexpr size_t kMinOpenFolders = 2;
// Descriptors left beside the chain for what a front end opens while the
// run goes on (a journal, say).
constexpr rlim_t kOtherDescriptors = 8;
// Below this many, the descriptors open now are counted; a larger limit
// leaves the chain its most anyway.
constexpr rlim_t kCountedDescriptors = 1024;

// How many of the descriptors below `limit` are open: the standard streams,
// and whatever the process was handed. One poll that waits for nothing
// marks each closed one: a call for each took half a millisecond.
rlim_t OpenDescriptors(rlim_t limit) {
  const rlim_t counted = std::min(limit, kCountedDescriptors);
  std::vector<pollfd> fds(counted);
  for (rlim_t fd = 0; fd < counted; ++fd) fds[fd] = {static_cast<int>(fd), 0, 0};
  int polled;
  do {
    polled = poll(fds.data(), static_cast<nfds_t>(counted), 0);
  } while (polled < 0 && errno == EINTR);
  // Not known: every one is taken to be open, which leaves the run fewer.
  if (polled < 0) return counted;
  return static_cast<rlim_t>(std::count_if(
      fds.begin(), fds.end(), [](const pollfd& fd) { return fd.revents != POLLNVAL; }));
}

// Kept open from their listing to their renames at most: the kernel's
// memory for an open folder is small, but not nothing.
constexpr rlim_t kMaxKeptFolders = 1 << 16;

// The descriptors RLIMIT_NOFILE leaves, beside those open now (the standard
// streams, any the process was handed) and a few for the rest of the
// process.
rlim_t SpareDescriptors() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMaxOpenFolders + 2 * kMaxKeptFolders;
  }
  const rlim_t taken = OpenDescriptors(limit.rlim_cur) + kOtherDescriptors;
  return limit.rlim_cur > taken ? limit.rlim_cur - taken : 0;
}

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Opens the folder at the relative `path` beneath `dir_fd` in one call,
// following a link at none of its names and never leaving `dir_fd`, as
// opening them one by one with O_NOFOLLOW would. Fails with ENOSYS where the
// kernel has no such call or a sandbox refuses it; that is learned once.
int OpenBeneath(int dir_fd, const char* path) {
#if defined(__linux__) && defined(SYS_openat2)
  static std::atomic<bool> refused{false};
  if (!refused.load(std::memory_order_relaxed)) {
    open_how how = {};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    const long fd = syscall(SYS_openat2, dir_fd, path, &how, sizeof how);
    if (fd >= 0) return static_cast<int>(fd);
    // A link where a folder should be: not a folder, as opening it by
    // name with O_NOFOLLOW | O_DIRECTORY says.
    if (errno == ELOOP) errno = ENOTDIR;
    if (errno != ENOSYS && errno != EPERM) return -1;
    // EPERM is what seccomp filters answer; a folder that really refuses
    // says so again when it is opened name by name.
    refused.store(true, std::memory_order_relaxed);
  }
#else
  (void)dir_fd;
  (void)path;
#endif
  errno = ENOSYS;
  return -1;
}

bool SameText(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

// Whether `folder` is `outer` or lies beneath it.
bool IsWithin(std::u16string_view folder, std::u16string_view outer) {
  if (!SameText(folder.substr(0, outer.size()), outer)) return false;
  return folder.size() == outer.size() || folder[outer.size()] == u'/' || outer.ends_with(u'/');
}

// Where the names beneath the folder `outer` begin in a path within it:
// after the separator, which the root already ends in.
size_t StartBeneath(std::u16string_view outer) {
  return outer.ends_with(u'/') ? outer.size() : outer.size() + 1;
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

// The length of the longest part of `folder`, up to a separator, whose path
// the kernel takes whole; all of it when it fits.
size_t OpenablePrefix(std::u16string_view folder) {
  // A unit takes at most three bytes of UTF-8.
  constexpr size_t kUnitsThatFit = (PATH_MAX - 1) / 3;
  if (folder.size() <= kUnitsThatFit) return folder.size();
  const size_t slash = folder.rfind(u'/', kUnitsThatFit);
  return slash == std::u16string_view::npos || slash == 0 ? folder.size() : slash;
}

// Whether the process may act as the owner of any file (CAP_FOWNER), which
// lifts the sticky-folder rule.
bool MayActAsAnyOwner() {
#if defined(__linux__)
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) == 0) {
    return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
  }
#endif
  return geteuid() == 0;
}

struct ItemStatus {
  int error;  // 0, or the errno of looking the item up
  uid_t owner;
  bool immutable_or_append;
  bool mount_root;  // something is mounted on it, so it cannot be renamed
};

// The item `name` in `dir_fd`, without opening it (a FIFO or a device must
// not be opened to be renamed) and without following a link.
ItemStatus StatusOf(int dir_fd, const char* name) {
#if defined(__linux__)
  struct statx status;
  if (statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_UID, &status) != 0) {
    return {errno, 0, false, false};
  }
  const uint64_t known = status.stx_attributes & status.stx_attributes_mask;
  return {0, status.stx_uid, (known & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) != 0,
          (known & STATX_ATTR_MOUNT_ROOT) != 0};
#else
  struct stat status;
  if (fstatat(dir_fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) return {errno, 0, false, false};
  return {0, status.st_uid, false, false};
#endif
}

}  // namespace

PosixFileSystem::PosixFileSystem(size_t folder_budget, size_t kept_budget)
    : folder_budget_(std::max(folder_budget, kMinOpenFolders)),
      own_kept_(std::make_unique<PosixKeptFolders>(kept_budget)),
      kept_(own_kept_.get()) {}

PosixFileSystem::PosixFileSystem(size_t folder_budget, PosixKeptFolders& kept)
    : folder_budget_(std::max(folder_budget, kMinOpenFolders)), kept_(&kept) {}

size_t PosixFileSystem::DefaultFolderBudget() {
  return static_cast<size_t>(
      std::clamp<rlim_t>(SpareDescriptors(), kMinOpenFolders, kMaxOpenFolders));
}

size_t PosixFileSystem::DefaultKeptBudget() {
  const rlim_t spare = SpareDescriptors();
  const rlim_t beyond_chain = spare > kMaxOpenFolders ? spare - kMaxOpenFolders : 0;
  return static_cast<size_t>(std::min<rlim_t>(beyond_chain - beyond_chain / 8, kMaxKeptFolders));
}

void PosixFileSystem::RaiseDescriptorLimit() {
  rlimit limit;
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, 2 * kMaxKeptFolders);
  if (limit.rlim_cur >= wanted) return;
  limit.rlim_cur = wanted;
  setrlimit(RLIMIT_NOFILE, &limit);
}

std::unique_ptr<FileSystem> PosixFileSystem::ForWorker(unsigned workers) {
  // Threads that would go beyond the budget between them would take the
  // descriptors it leaves to the rest of the process.
  const size_t share = folder_budget_ / std::max(workers, 1u);
  if (share < kMinOpenFolders) return nullptr;
  auto copy = std::unique_ptr<PosixFileSystem>(new PosixFileSystem(share, *kept_));
  copy->one_file_system_ = one_file_system_;
  copy->first_device_ = first_device_;
  copy->root_ = root_;
  return copy;
}

PosixFileSystem::~PosixFileSystem() {
  CloseOwnListing();
  CloseFrom(0);
  if (own_root_.fd >= 0) close(own_root_.fd);
}

FsError PosixFileSystem::Confine(const char16_t* root) {
  CloseOwnListing();
  CloseFrom(0);
  bytes_.clear();
  EncodeName(root, bytes_);
  const int fd = OpenFolder(AT_FDCWD, bytes_.c_str(), OpenAs::kPath);
  if (fd < 0) return FsErrorFromErrno(errno);
  if (root_->fd >= 0) close(root_->fd);
  root_->fd = fd;
  root_->path = root;
  return FsError::kNone;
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
    fd = OpenFolder(work_in_fd_, bytes_.c_str(), OpenAs::kName);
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
  FolderDevice& device = dir_fd == work_in_fd_ ? work_in_device_ : chain_.back().device;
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
  const FolderRefusals& refusals = RefusalsOf(folder, dir_fd);
  if (refusals.before_lookup != FsError::kNone) return refusals.before_lookup;

  bytes_.clear();
  EncodeName(from + name_pos, bytes_);
  const ItemStatus item = StatusOf(dir_fd, bytes_.c_str());
  if (item.error != 0) return FsErrorFromErrno(item.error);

  FsError refusal = refusals.after_lookup;
  // In a sticky folder only the item's owner, the folder's owner and a
  // process that may act as any owner may rename an item.
  if (refusal == FsError::kNone && refusals.sticky && item.owner != geteuid() &&
      refusals.owner != geteuid() && !MayActAsAnyOwner()) {
    refusal = FsErrorFromErrno(EPERM);
  }
  if (refusal == FsError::kNone && item.immutable_or_append) refusal = FsErrorFromErrno(EPERM);
  if (refusal == FsError::kNone && item.mount_root) refusal = FsErrorFromErrno(EBUSY);
  // A taken name comes before these; without one of them it is left to
  // Exists, which is asked next in any case.
  if (refusal == FsError::kNone) return refusal;
  new_bytes_.clear();
  EncodeName(to + name_pos, new_bytes_);
  struct stat status;
  if (fstatat(dir_fd, new_bytes_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return FsErrorFromErrno(EEXIST);
  }
  return errno == ENOENT ? refusal : FsErrorFromErrno(errno);
}

const PosixFileSystem::FolderRefusals& PosixFileSystem::RefusalsOf(std::u16string_view folder,
                                                                   int dir_fd) {
  if (SameText(folder, checked_folder_)) return checked_;
  checked_folder_.assign(folder);
  checked_ = {};
  const auto refusal = [dir_fd](int access) {
    return faccessat(dir_fd, ".", access, AT_EACCESS) == 0 ? FsError::kNone
                                                           : FsErrorFromErrno(errno);
  };
  struct statvfs volume;
  if ((checked_.before_lookup = refusal(X_OK)) != FsError::kNone) return checked_;
  if (fstatvfs(dir_fd, &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0) {
    checked_.before_lookup = FsErrorFromErrno(EROFS);
    return checked_;
  }
  const ItemStatus self = StatusOf(dir_fd, ".");
  struct stat status;
  if (fstat(dir_fd, &status) == 0) {
    checked_.sticky = (status.st_mode & S_ISVTX) != 0;
    checked_.owner = status.st_uid;
  }
  checked_.after_lookup = refusal(W_OK | X_OK);
  // An append-only or immutable folder lets nothing in it be renamed.
  if (checked_.after_lookup == FsError::kNone && self.error == 0 && self.immutable_or_append) {
    checked_.after_lookup = FsErrorFromErrno(EPERM);
  }
  return checked_;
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
  while (!chain_.empty() && !IsWithin(folder, chain_.back().path)) CloseFrom(chain_.size() - 1);
  reused = !chain_.empty() && chain_.back().path.size() == folder.size();
  if (reused) return chain_.back().fd;

  while (chain_.empty() || chain_.back().path.size() != folder.size()) {
    std::u16string_view path = folder;
    int fd = -1;
    if (chain_.empty()) {
      // Beneath the root, as the loop goes on from there.
      if (root_->fd >= 0) {
        if (!IsWithin(folder, root_->path)) {
          error = FsError::kInvalidName;
          return -1;
        }
        // The root's own descriptor heads the chain: only the listing of the
        // root itself reads from it, once, and every other use names items
        // relative to it, which threads may do at once.
        fd = root_->fd;
        path = root_->path;
      } else {
        // A folder whose path is past the kernel's limit is reached from one
        // above it that is not: another thread may have begun deep down.
        path = folder.substr(0, OpenablePrefix(folder));
        bytes_.clear();
        EncodeName(path, bytes_);
        fd = OpenFolder(AT_FDCWD, bytes_.c_str(), OpenAs::kPath);
      }
    } else {
      // The rest of the path beneath the last open folder, in one call
      // where the kernel can (a worker moving to another part of the tree
      // would otherwise reopen each of its ancestors); else one more name.
      // A folder that has been replaced by a link since it was listed is
      // not followed either way.
      const std::u16string& outer = chain_.back().path;
      const size_t start = StartBeneath(outer);
      const size_t next_slash = folder.find(u'/', start);
      bool by_name = true;
      if (next_slash != std::u16string_view::npos) {
        bytes_.clear();
        EncodeName(folder.substr(start), bytes_);
        if (bytes_.size() < PATH_MAX) {
          fd = OpenFolder(chain_.back().fd, bytes_.c_str(), OpenAs::kPathBeneath);
          by_name = fd < 0 && errno == ENOSYS;
        }
      }
      if (by_name) {
        const size_t end = std::min(next_slash, folder.size());
        path = folder.substr(0, end);
        bytes_.clear();
        EncodeName(folder.substr(start, end - start), bytes_);
        fd = OpenFolder(chain_.back().fd, bytes_.c_str(), OpenAs::kName);
      }
    }
    if (fd < 0) {
      error = FsErrorFromErrno(errno);
      return -1;
    }
    chain_.push_back(ChainFolder{std::u16string(path), fd, {}});
    chain_.back().borrowed = fd == root_->fd;
    // Too deep to keep every level open: drop one from the middle. The
    // chain still holds the top folders and the last ones used, so any
    // folder can be reached again by single names from an open one above
    // it, never by a whole path that may be past the kernel's limit.
    if (chain_.size() > folder_budget_) DropMiddleFolder();
  }
  return chain_.back().fd;
}

int PosixFileSystem::OpenFolder(int dir_fd, const char* name, OpenAs as) {
  for (;;) {
    const int fd = as == OpenAs::kPath          ? open(name, kFolderFlags)
                   : as == OpenAs::kPathBeneath ? OpenBeneath(dir_fd, name)
                                                : openat(dir_fd, name, kFolderFlags | O_NOFOLLOW);
    if (fd >= 0 || (errno != EMFILE && errno != ENFILE)) return fd;
    const int error = errno;
    // The limit is lower than the budget said (others hold descriptors
    // too): keep the chain within what could be opened.
    folder_budget_ = std::max(chain_.size() > 1 ? chain_.size() - 1 : 1, kMinOpenFolders);
    if (!DropMiddleFolder()) {
      errno = error;
      return -1;
    }
  }
}

bool PosixFileSystem::DropMiddleFolder() {
  if (chain_.size() < 3) return false;
  const size_t middle = chain_.size() / 2;  // neither the first nor the last
  close(chain_[middle].fd);
  chain_.erase(chain_.begin() + static_cast<std::ptrdiff_t>(middle));
  return true;
}

void PosixFileSystem::CloseFrom(size_t index) {
  for (size_t i = index; i < chain_.size(); ++i) {
    if (!chain_[i].borrowed) close(chain_[i].fd);
  }
  chain_.resize(index);
}

}  // namespace hankaku
