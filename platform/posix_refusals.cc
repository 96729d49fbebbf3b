#include "platform/posix_refusals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include <cerrno>

#include "engine/utf8_names.h"
#include "platform/posix_errors.h"
#include "platform/posix_folder_chain.h"

namespace hankaku {
namespace {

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

FsError PosixRefusals::Predict(std::u16string_view folder, int dir_fd, std::u16string_view from,
                               std::u16string_view to) {
  const FolderRefusals& refusals = Of(folder, dir_fd);
  if (refusals.before_lookup != FsError::kNone) return refusals.before_lookup;

  bytes_.clear();
  EncodeName(from, bytes_);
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
  EncodeName(to, new_bytes_);
  struct stat status;
  if (fstatat(dir_fd, new_bytes_.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return FsErrorFromErrno(EEXIST);
  }
  return errno == ENOENT ? refusal : FsErrorFromErrno(errno);
}

const PosixRefusals::FolderRefusals& PosixRefusals::Of(std::u16string_view folder, int dir_fd) {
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

}  // namespace hankaku
