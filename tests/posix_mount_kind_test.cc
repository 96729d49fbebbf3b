// What kind of file system a mountinfo line and a statfs type tell.
#include "platform/posix_mount_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hankaku {
namespace {

// Every FUSE driver reports this one type, so for these mounts only the mountinfo line can tell
// the drivers apart.
constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kOverlay = 0x794c7630;

// Rows with a type of their own pass an empty line, so the number alone must decide. The FUSE rows
// share one number and differ in the type field after " - ": fuse.exfat folds case, fuse.ntfs-3g
// does not. The smbnetfs row has the optional field shared:7 before the hyphen, so the type cannot
// be found by counting fields from the start.
TEST(PosixMountKindTest, WindowsFileSystemsByTheirTypeAndFuseDriver) {
  struct Case {
    unsigned long magic;
    const char* line;
    bool windows_reads;
    bool folds_case;
  };
  const Case cases[] = {
      {0x4d44, "", true, true},        // vfat, msdos
      {0x2011BAB0, "", true, true},    // the kernel's exfat
      {0x5346544e, "", true, false},   // ntfs3
      {0xFF534D42, "", true, false},   // cifs
      {0xFE534D42, "", true, false},   // smb3
      {0xEF53, "", false, false},      // ext4
      {0x01021994, "", false, false},  // tmpfs
      {kFuse, "55 32 7:0 / /media/stick rw,relatime - fuseblk /dev/sdb1 rw,blksize=4096", true,
       false},
      {kFuse, "50 32 0:44 / /mnt/f rw - fuse.fusefat fusefat rw,user_id=0", true, true},
      {kFuse, "50 32 0:44 / /mnt/e rw - fuse.exfat /dev/sdb1 rw,user_id=1000", true, true},
      {kFuse, "50 32 0:44 / /mnt/n rw - fuse.ntfs-3g /dev/sdb2 rw", true, false},
      {kFuse, "50 32 0:44 / /mnt/s rw shared:7 - fuse.smbnetfs smbnetfs rw", true, false},
      {kFuse, "50 32 0:44 / /mnt/h rw - fuse.sshfs host:/ rw", false, false},
      {kFuse, "50 32 0:44 / /mnt/b rw - fuse bindfs rw", false, false},
  };
  for (const Case& c : cases) {
    const MountKind kind = MountKindFrom(c.magic, c.line, "");
    EXPECT_EQ(kind.windows_reads, c.windows_reads) << std::hex << c.magic << " " << c.line;
    EXPECT_EQ(kind.folds_case, c.folds_case) << std::hex << c.magic << " " << c.line;
    EXPECT_FALSE(kind.overlay_without_redirects) << c.line;
  }
}

// An explicit redirect_dir wins over the module's default, and only "on" counts as having
// redirects: "follow" with default "Y" still expects true. Without the option the default decides,
// and an empty one counts like "N".
TEST(PosixMountKindTest, OverlayRedirectsFromItsOptionsElseTheModulesDefault) {
  struct Case {
    const char* options;
    const char* module_default;
    bool without_redirects;
  };
  const Case cases[] = {
      {"rw,lowerdir=/l,upperdir=/u,workdir=/w", "N", true},
      {"rw,lowerdir=/l,upperdir=/u,workdir=/w", "Y", false},
      {"rw,lowerdir=/l,upperdir=/u,workdir=/w", "", true},
      {"rw,lowerdir=/l,upperdir=/u,workdir=/w,redirect_dir=on", "N", false},
      {"rw,lowerdir=/l,upperdir=/u,workdir=/w,redirect_dir=off", "Y", true},
      {"rw,lowerdir=/l,upperdir=/u,workdir=/w,redirect_dir=follow", "Y", true},
      {"rw,lowerdir=/l,upperdir=/u,workdir=/w,redirect_dir=nofollow", "N", true},
  };
  for (const Case& c : cases) {
    // The options go last, after the type and source; the "rw" before the hyphen belongs to the
    // mount itself.
    const std::string line =
        std::string("79 53 0:46 / /var/lib/c rw - overlay overlay ") + c.options;
    EXPECT_EQ(MountKindFrom(kOverlay, line, c.module_default).overlay_without_redirects,
              c.without_redirects)
        << c.options << " default " << c.module_default;
  }
}

// Octal escapes must be decoded only after the options are split: \054 decoded early would cut the
// upper layer to "/up", and \072 would break "/img/a:b" in two.
TEST(PosixMountKindTest, OverlayLayersAndMountPointAsTheTableWritesThem) {
  const MountKind kind =
      MountKindFrom(kOverlay,
                    "79 53 0:46 /sub /mnt/my\\040root rw,relatime - overlay overlay "
                    "rw,lowerdir=/img/a\\072b:/img/c::/data,upperdir=/up\\054per,workdir=/w",
                    "N");
  EXPECT_EQ(kind.mount_point, "/mnt/my root");
  EXPECT_EQ(kind.mounted_root, "/sub");
  // The double colon before /data leaves no empty layer in the list.
  EXPECT_EQ(kind.lower_layers, (std::vector<std::string>{"/img/a:b", "/img/c", "/data"}));
  EXPECT_EQ(kind.upper_layer, "/up,per");
}

}  // namespace
}  // namespace hankaku
