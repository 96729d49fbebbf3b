#include "platform/posix_rename.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#if defined(__linux__)
#include <linux/fs.h>
#endif

namespace hankaku {
namespace {

int CheckedRename(int dir_fd, const char* from, const char* to) {
  struct stat status;
  if (fstatat(dir_fd, to, &status, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  return renameat(dir_fd, from, dir_fd, to) == 0 ? 0 : errno;
}

bool LinksUnsupported(int error) {
  return error == EPERM || error == ENOTSUP || error == EOPNOTSUPP || error == EMLINK ||
         error == ENOSYS;
}

}  // namespace

int RenameNoReplace(int dir_fd, const char* from, const char* to) {
#if defined(__linux__)
  if (renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return errno;
#endif
  return RenameNoReplaceFallback(dir_fd, from, to);
}

int RenameNoReplaceFallback(int dir_fd, const char* from, const char* to) {
  struct stat status;
  if (fstatat(dir_fd, from, &status, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return CheckedRename(dir_fd, from, to);
  if (linkat(dir_fd, from, dir_fd, to, 0) != 0) {
    const int error = errno;
    return LinksUnsupported(error) ? CheckedRename(dir_fd, from, to) : error;
  }
  if (unlinkat(dir_fd, from, 0) != 0) {
    const int error = errno;
    unlinkat(dir_fd, to, 0);  // back to the one old name
    return error;
  }
  return 0;
}

}  // namespace hankaku
