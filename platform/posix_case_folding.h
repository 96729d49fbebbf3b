// Folders that compare names without regard to case, on Linux: FAT and
// exFAT disks, SMB shares, ext4 folders made so with chattr +F. What two
// names are the same there, and whether a folder is one of them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/posix_mount_kind.h"

namespace hankaku {

// Makes the units of `text` from `start` on their upper case, each on its
// own, as Windows' FoldCase does and as these file systems compare names
// (exFAT and NTFS through a table of upper-case units, Samba through its
// own): the key under which such a folder finds a name.
void UpperCase(std::u16string& text, size_t start);

// Whether the folder `dir_fd`, on a file system of `kind`, compares names
// without regard to case: always on FAT and exFAT, where the folder has
// the ext4 or f2fs flag for it (+F), and elsewhere where its item `name`
// is found again under the name with its case changed. Nothing where that
// cannot tell: `name` has no letter whose case could change, or is gone.
std::optional<bool> FolderFoldsCase(int dir_fd, const MountKind& kind, std::u16string_view name);

}  // namespace hankaku
