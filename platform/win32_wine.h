// Wine, which runs the Windows programs on Linux, differs from Windows in
// three ways that can damage data: its rename of a link moves the link's
// target, a Linux name that is not UTF-8 reaches a program with U+FFFD in
// place of its bytes, which a rename would lose, and a new name longer than
// the 255 bytes a Linux name holds in UTF-8 is silently cut to fit. Under
// Wine, such renames are refused; on Windows nothing changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

// Whether this process runs under Wine: its ntdll exports wine_get_version.
bool RunningUnderWine();

// The refusal a rename of the item at `path` (a Win32 path), whose name is
// `name`, to `new_name` meets under Wine; kNone on Windows.
FsError WineRenameRefusal(const wchar_t* path, std::u16string_view name,
                          std::u16string_view new_name);

struct LinuxItem {
  bool found;
  bool is_link;
  uint64_t inode;
};
// Under Wine, the Linux item at the Win32 `path`, its last name not
// followed where it is a link; empty where Linux cannot be asked.
std::optional<LinuxItem> LinuxItemAt(const wchar_t* path);

// Whether Linux could store `name` whole: at most 255 bytes of UTF-8.
bool FitsLinuxName(std::u16string_view name);

}  // namespace hankaku
