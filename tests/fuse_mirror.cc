/*
 * Mounts one temporary folder at another by running bindfs through the shell, unmounts it on
 * destruction, and can probe whether the mount rejects a no-replace rename.
 */
#include "tests/fuse_mirror.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace hankaku {

FuseMirror::FuseMirror(const std::string& options) {
  const std::string command =
      "bindfs " + options + " '" + data_.root() + "' '" + mount() + "' >/dev/null 2>&1";
  mounted_ = std::system(command.c_str()) == 0;
}

FuseMirror::~FuseMirror() {
  // The unmount runs before the two folder members are destroyed.
  if (mounted_) std::system(("fusermount3 -u -z '" + mount() + "'").c_str());
}

bool FuseMirror::RefusesNoReplace() const {
  const std::string probe = mount() + "/.probe";
  const std::string moved = mount() + "/.probe-moved";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  close(fd);
  const bool refused =
      renameat2(AT_FDCWD, probe.c_str(), AT_FDCWD, moved.c_str(), RENAME_NOREPLACE) != 0 &&
      errno == EINVAL;
  // A rename that went through left the file under the second name, so both are tried.
  unlink(probe.c_str());
  unlink(moved.c_str());
  return refused;
}

}  // namespace hankaku
