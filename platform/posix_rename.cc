#include "platform/posix_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#if defined(__linux__)
#include <linux/fs.h>
#endif

#include "platform/refusal_memo.h"

namespace hankaku {
namespace {

int CheckedRename(int dir_fd, const char* from, const char* to) {
  struct stat status;
  // A missing item is reported before a taken name, as the kernel reports
  // it: an undo tells by it a rename the run never made. Looked for only
  // when the name is taken, which is rare.
  if (fstatat(dir_fd, to, &status, AT_SYMLINK_NOFOLLOW) == 0) {
    return fstatat(dir_fd, from, &status, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT ? ENOENT
                                                                                       : EEXIST;
  }
  if (errno != ENOENT) return errno;
  return renameat(dir_fd, from, dir_fd, to) == 0 ? 0 : errno;
}

bool LinksUnsupported(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK ||
         error == ENOSYS;
}

RefusalMemo& Refusals() {
  static RefusalMemo memo;
  return memo;
}

// The file systems that refused a hard link to a file, and those that made
// one: on the first, the fallback goes straight to the checked rename (on a
// share such as smbnetfs the refused link is a round trip per rename); on
// the second, EPERM can only be a folder's, which takes no hard link
// anywhere.
RefusalMemo& LinkRefusals() {
  static RefusalMemo memo;
  return memo;
}
RefusalMemo& LinksMade() {
  static RefusalMemo memo;
  return memo;
}

}  // namespace

#if defined(__linux__)
bool KnowDevice(int dir_fd, FolderDevice& folder) {
#if !defined(STATX_MNT_ID_UNIQUE)
  constexpr unsigned STATX_MNT_ID_UNIQUE = 0x4000;
#endif
  if (!folder.known) {
    // The device and the mount are the file system's, never stale, so no
    // attribute is asked for and none is brought up to date: a network file
    // system then answers without asking its server. A kernel that has no
    // mount ID that is never given again (before Linux 6.8) gives the one
    // the mount table shows.
    struct statx status;
    if (statx(dir_fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_MNT_ID | STATX_MNT_ID_UNIQUE,
              &status) != 0) {
      return false;
    }
    folder.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    folder.mount =
        (status.stx_mask & (STATX_MNT_ID | STATX_MNT_ID_UNIQUE)) != 0 ? status.stx_mnt_id : 0;
    folder.known = true;
  }
  return true;
}
#endif

namespace {

// The fallback without RENAME_NOREPLACE (see RenameNoReplace).
int RenameNoReplaceFallback(int dir_fd, const char* from, const char* to, FolderDevice& folder) {
#if defined(__linux__)
  const bool known = KnowDevice(dir_fd, folder);
  if (known && !LinkRefusals().empty() && LinkRefusals().Contains(folder.device)) {
    return CheckedRename(dir_fd, from, to);
  }
#else
  const bool known = false;
#endif
  // No lstat first to tell a folder: a hard link to a folder is refused with
  // EPERM, which leads to the checked rename as well. On a share that saves
  // a round trip per rename.
  if (linkat(dir_fd, from, dir_fd, to, 0) != 0) {
    const int error = errno;
    if (!LinksUnsupported(error)) return error;
    const int result = CheckedRename(dir_fd, from, to);
    // EPERM is a folder's refusal too: only on a file, or where no link was
    // ever made, does it show that the file system makes none. The look at
    // the renamed item is made only until that is known.
    if (known && result == 0 && !LinksMade().Contains(folder.device)) {
      struct stat status;
      if (error != EPERM ||
          (fstatat(dir_fd, to, &status, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(status.st_mode))) {
        LinkRefusals().Remember(folder.device);
      }
    }
    return result;
  }
  if (known && !LinksMade().Contains(folder.device)) LinksMade().Remember(folder.device);
  if (unlinkat(dir_fd, from, 0) != 0) {
    const int error = errno;
    unlinkat(dir_fd, to, 0);  // back to the one old name
    return error;
  }
  return 0;
}

}  // namespace

int RenameNoReplace(int dir_fd, const char* from, const char* to, FolderDevice& folder) {
#if defined(__linux__)
  // Until some file system has refused the flag, nothing is looked up.
  RefusalMemo& refusals = Refusals();
  if (refusals.empty() || !KnowDevice(dir_fd, folder) || !refusals.Contains(folder.device)) {
    if (renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
    const bool known = KnowDevice(dir_fd, folder);
    const int result = RenameNoReplaceFallback(dir_fd, from, to, folder);
    // EINVAL also stands for a name the file system cannot hold. Only a
    // fallback that got as far as the new name shows that the flag itself
    // was refused.
    if (known && (result == 0 || result == EEXIST)) refusals.Remember(folder.device);
    return result;
  }
#endif
  return RenameNoReplaceFallback(dir_fd, from, to, folder);
}

}  // namespace hankaku
