// Renaming within one folder without ever replacing an existing item.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/posix_mount_kind.h"

namespace hankaku {

// What the renames in one open folder know of its file system: its device
// number, looked up at the first rename that needs it. The caller keeps one
// beside each open folder descriptor, starting out unknown.
struct FolderDevice {
  dev_t device = 0;
  // Its mount's ID, or 0 where the kernel gives none.
  uint64_t mount = 0;
  bool known = false;
  // What kind of file system it is, once a rename has asked.
  const MountKind* kind = nullptr;
};

#if defined(__linux__)
// Whether `folder` holds the device and mount of `dir_fd`, looked up now if
// not known yet.
bool KnowDevice(int dir_fd, FolderDevice& folder);
#endif

// Renames `from` to `to` in the folder `dir_fd`; returns 0 or an errno value
// (EEXIST when `to` exists). Uses renameat2 with RENAME_NOREPLACE. Where the
// file system refuses the flag, falls back to the safest form without it: a
// new hard link and removal of the old one for anything but a folder, so an
// existing item is never replaced; for a folder, and where hard links are
// not supported, a rename after checking that `to` does not exist. A file
// system that has refused the flag, or a hard link to a file, once is
// remembered for the rest of the process, and its renames go straight to
// what is left: on a network share each refused call is a round trip of its
// own.
int RenameNoReplace(int dir_fd, const char* from, const char* to, FolderDevice& folder);

}  // namespace hankaku
