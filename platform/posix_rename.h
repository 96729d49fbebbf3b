// Renaming within one folder without ever replacing an existing item.
#pragma once

namespace hankaku {

// Renames `from` to `to` in the folder `dir_fd`; returns 0 or an errno value
// (EEXIST when `to` exists). Uses renameat2 with RENAME_NOREPLACE, and falls
// back to RenameNoReplaceFallback where the file system refuses the flag.
int RenameNoReplace(int dir_fd, const char* from, const char* to);

// The safest form without RENAME_NOREPLACE: a new hard link and removal of
// the old one for anything but a folder, so an existing item is never
// replaced; for a folder, and where hard links are not supported, a rename
// after checking that `to` does not exist.
int RenameNoReplaceFallback(int dir_fd, const char* from, const char* to);

}  // namespace hankaku
