// Files reached by one name relative to an open folder, through ntdll's
// Nt* calls, which Win32 has no equal of: no whole path is resolved, so a
// link or junction put in place of a folder of the path is never followed.
// The calls are looked up in ntdll at run time, so that the programs import
// no DLL beyond those they do now.
#pragma once

#include <windows.h>

#include <string_view>

namespace hankaku {

// The Win32 error code of each call (RtlNtStatusToDosError of its status),
// ERROR_SUCCESS when it succeeded.

// Opens the item `name` in the folder `folder`, or the link itself where it
// is one (FILE_OPEN_REPARSE_POINT). `options` adds to that, such as
// FILE_DIRECTORY_FILE.
DWORD OpenInFolder(HANDLE folder, std::u16string_view name, ACCESS_MASK access, ULONG share,
                   ULONG options, HANDLE& item);

// Renames the item `name` of `folder` to `new_name` in the same folder,
// never replacing an item that has that name.
DWORD RenameInFolder(HANDLE folder, std::u16string_view name, std::u16string_view new_name);

// ERROR_SUCCESS where `folder` holds an item `name`, whatever it is;
// otherwise why it could not be opened (ERROR_FILE_NOT_FOUND where there is
// no such item).
DWORD ExistsInFolder(HANDLE folder, std::u16string_view name);

}  // namespace hankaku
