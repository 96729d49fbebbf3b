// A FOLDER as a Windows user types it, resolved once the way Windows
// resolves it: the text the command line's paths begin with, and the
// extended-length path that every Win32 call is given.
#pragma once

#include <string>
#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

struct Win32Folder {
  // What the user typed, without a trailing quote or trailing separators
  // (a root keeps its one, as '\'): the start of every printed path.
  std::u16string shown;
  // The absolute "\\?\X:\..." or "\\?\UNC\server\share\..." path of the
  // same folder, without a trailing separator unless it is a drive's root.
  std::u16string extended;
};

// Resolves `typed` against the current folder of its drive, as
// GetFullPathNameW does: "a", ".\a", "..\a", "\a" and "\" (the current
// drive's root), "C:a" and "C:" (that drive's current folder), "C:\a",
// "C:/a", "\\server\share\a"; a "\\?\" path is taken as it is. False when
// the text names no folder that could exist.
bool ResolveWin32Folder(std::u16string_view typed, Win32Folder& folder);

// The absolute path of `path` as GetFullPathNameW gives it, of any length;
// false when it gives none.
bool FullWin32Path(const std::u16string& path, std::u16string& full);

// kNone when the resolved folder is a folder; kNotFound or kNotAFolder
// otherwise, or another reason Win32 gives.
FsError CheckWin32Folder(const Win32Folder& folder);

}  // namespace hankaku
