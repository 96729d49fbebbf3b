// hankaku-cli on the file systems users' full-width names really sit on:
// the disks Windows writes (exFAT, FAT, NTFS), an ext4 with case-insensitive
// folders, an overlay as containers mount one. Each test skips with the
// reason where this machine cannot mount its disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "platform/posix_mount_kind.h"
#include "tests/cli_process.h"
#include "tests/mounted_disk.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

// What the platform learns of each disk from the kernel and the mount
// table, asked of the mounted disk's root.
TEST(DiskKindTest, EachDiskIsKnownForWhatItIs) {
  struct Case {
    DiskKind disk;
    bool windows_reads;
    bool folds_case;
    bool overlay_without_redirects;
  };
  const Case cases[] = {
      {DiskKind::kExfat, true, false, false},  // fuseblk: ntfs-3g or exfat-fuse, no sub-type
      {DiskKind::kFat, true, true, false},
      {DiskKind::kNtfs, true, false, false},
      {DiskKind::kNtfsWindowsNames, true, false, false},
      {DiskKind::kExt4Casefold, false, false, false},  // case is each folder's own there
      {DiskKind::kOverlay, false, false, true},
  };
  for (const Case& c : cases) {
    MountedDisk disk(c.disk, {});
    if (!disk.mounted()) {
      std::cout << "not tried: " << MountedDisk::NameOf(c.disk) << ": " << disk.refusal() << "\n";
      continue;
    }
    const int fd = open(disk.tree().root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const MountKind& kind = MountKindOf(fd);
    close(fd);
    EXPECT_EQ(kind.windows_reads, c.windows_reads) << MountedDisk::NameOf(c.disk);
    EXPECT_EQ(kind.folds_case, c.folds_case) << MountedDisk::NameOf(c.disk);
    EXPECT_EQ(kind.overlay_without_redirects, c.overlay_without_redirects)
        << MountedDisk::NameOf(c.disk);
  }
  TempTree plain;
  const int fd = open(plain.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const MountKind& kind = MountKindOf(fd);
  close(fd);
  EXPECT_FALSE(kind.windows_reads || kind.folds_case || kind.overlay_without_redirects);
}

// On an overlay, a folder of the lower layer, there alone or merged with
// the upper one, is told from one made in the upper layer alone.
TEST(DiskKindTest, OverlayFoldersFromTheLowerLayerAreKnown) {
  MountedDisk disk(DiskKind::kOverlay, {"image/", "image/etc/", "merged/", "file"});
  if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
  const TempTree& tree = disk.tree();
  tree.File("merged/new");
  tree.Folder("made");
  tree.Folder("image/made");
  const int fd = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int image_fd = open(tree.Path("image").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_GE(image_fd, 0);
  const MountKind& kind = MountKindOf(fd);
  EXPECT_TRUE(FromLowerLayer(kind, fd, "image"));
  EXPECT_TRUE(FromLowerLayer(kind, fd, "merged"));
  EXPECT_TRUE(FromLowerLayer(kind, image_fd, "etc"));
  EXPECT_FALSE(FromLowerLayer(kind, fd, "made"));
  EXPECT_FALSE(FromLowerLayer(kind, image_fd, "made"));
  EXPECT_FALSE(FromLowerLayer(kind, fd, "file"));
  close(image_fd);
  close(fd);
}

}  // namespace
}  // namespace hankaku
