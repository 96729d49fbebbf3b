// What kind of file system a folder lies on, as far as renaming in it
// cares: whether Windows reads it (and its names must be ones Windows can
// open), whether it compares every folder's names without regard to case,
// and whether it is an overlay that cannot rename the folders of its lower
// layer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace hankaku {

struct MountKind {
  // FAT, exFAT, NTFS or an SMB share, by the kernel's type or by a FUSE
  // driver's (exfat-fuse, ntfs-3g, fusefat, smbnetfs).
  bool windows_reads = false;
  // FAT and exFAT compare every name without regard to case; elsewhere it
  // is the folder's own affair (ext4 with +F, an SMB share's setting).
  bool folds_case = false;
  // An overlay whose renames of a folder from its lower layers fail with
  // EXDEV: without redirect_dir=on it cannot record where the folder went.
  bool overlay_without_redirects = false;
  // Such an overlay's mount point and the folder of its file system that is
  // mounted there, and the folders of its layers as its options name them;
  // empty where the table does not show them.
  std::string mount_point;
  std::string mounted_root;
  std::vector<std::string> lower_layers;
  std::string upper_layer;
};

// The kind of the file system of the open folder `dir_fd`, on the device
// `device` and the mount `mount` (its ID, or 0 where the kernel gives none),
// looked up once for each mount in the process (from statfs and, for FUSE
// and overlays, /proc/self/mountinfo). Safe to call from several threads.
#if defined(__linux__)
const MountKind& MountKindOf(int dir_fd, dev_t device, uint64_t mount);
#endif

// The kind of a file system from its mountinfo line, for a folder whose
// statfs type is `magic`; `redirect_dir_default` is the overlay module's
// default where the line names none ("Y" or "N"). Apart for its tests.
MountKind MountKindFrom(unsigned long magic, const std::string& mountinfo_line,
                        const std::string& redirect_dir_default);

// Whether the folder `name` in `dir_fd`, on such an overlay, comes from a
// lower layer (there alone, or merged with the upper one), so that renaming
// it would fail with EXDEV. False where the layers cannot be looked at.
bool FromLowerLayer(const MountKind& kind, int dir_fd, const char* name);

}  // namespace hankaku
