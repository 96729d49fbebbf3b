// What Windows refuses as the name of a new file or folder. The dialog's
// rename pass and the command line both go through Win32FileSystem, which
// asks this before every rename and for every dry-run prediction; on Linux,
// PosixFileSystem asks the same where the folder lies on a file system that
// Windows reads (FAT, exFAT, NTFS, an SMB share): a name Windows cannot
// open must not be made there, whatever the Linux driver allows.
#pragma once

#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

// kInvalidName when Windows would refuse `name`, store it as another name
// or take it for a device; kNone otherwise.
FsError WindowsNameRefusal(std::u16string_view name);

}  // namespace hankaku
