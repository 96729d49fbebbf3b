// The file systems that users' full-width names sit on, made and mounted
// for a test: the disks Windows writes (exFAT, FAT, NTFS, each through its
// Debian FUSE driver, from an image file), an ext4 with case-insensitive
// folders, and an overlay as containers mount one.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/temp_tree.h"

namespace hankaku {

enum class DiskKind {
  kExfat,             // exfat-fuse on a loop device, as a USB stick mounts
  kFat,               // fusefat on the image file
  kNtfs,              // ntfs-3g on a loop device, names as POSIX allows them
  kNtfsWindowsNames,  // ntfs-3g -o windows_names, which refuses Windows' forbidden names
  kExt4Casefold,      // made with -O casefold, loop-mounted by the kernel, its root +F
  kOverlay,           // the kernel's overlayfs with redirect_dir=off
};

// Every mount is made in a mount namespace of this test process's own,
// entered at the first disk, so that none outlives the process however it
// ends: the kernel drops the namespace's mounts with its last process, the
// FUSE drivers are this process's children and get SIGTERM when it ends,
// and the loop devices clear themselves once nothing holds them.
class MountedDisk {
 public:
  // Makes the disk and mounts it, holding `items` (relative paths; a folder
  // ends in '/', anything else is a file holding its own path), made through
  // the driver as a user makes them; an overlay holds them in its lower
  // layer, as the image a container starts from.
  MountedDisk(DiskKind kind, const std::vector<std::string>& items);
  // Unmounts it and ends its driver; a mount that stays fails the test.
  ~MountedDisk();
  MountedDisk(const MountedDisk&) = delete;
  MountedDisk& operator=(const MountedDisk&) = delete;

  // Empty when mounted; else why this machine could not mount the disk,
  // for the test to skip with.
  const std::string& refusal() const { return refusal_; }
  bool mounted() const { return refusal_.empty(); }
  // The mounted file system's root.
  const TempTree& tree() const { return mount_point_; }

  static const char* NameOf(DiskKind kind);

 private:
  void Mount(DiskKind kind);
  // Runs `program` with `arguments` to its end, its output dropped; false
  // with refusal_ set when it is missing or fails.
  bool RunToEnd(const std::vector<std::string>& arguments, const char* package);
  // Attaches the image to a free loop device that clears itself once
  // nothing holds it open; its path, or empty with refusal_ set.
  std::string AttachLoop();
  // Starts the FUSE driver in the foreground, as this process's child, and
  // waits until its file system is mounted.
  void StartDriver(const std::vector<std::string>& arguments, const char* package);
  void MountOverlay(const std::vector<std::string>& lower_items);
  // Makes `items` beneath `folder`; false with refusal_ set when the
  // driver refuses one.
  bool Make(const std::string& folder, const std::vector<std::string>& items);

  TempTree scratch_;  // the image file, or the overlay's layers
  TempTree mount_point_;
  std::string refusal_;
  pid_t driver_ = -1;
  int loop_fd_ = -1;
};

}  // namespace hankaku
