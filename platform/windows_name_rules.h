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

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM1..COM9 and LPT1..LPT9 (also with
// the superscript digits ¹ ² ³), in any case, alone or before an extension
// ("CON.txt", "nul.tar.gz", "COM1 .log", "conout$.log"): through a plain path
// such a name opens the device, and through "\\?\" it makes a file most
// programs cannot open. The dialog and the command line refuse the same
// names, since both ask this through Win32FileSystem.
bool IsReservedDeviceName(std::u16string_view name);

}  // namespace hankaku
