// Wine, which runs the Windows programs on Linux, differs from Windows in
// two ways that can damage data: its MoveFileW on a link moves the link's
// target, and a Linux name that is not UTF-8 reaches a program with U+FFFD in
// place of its bytes, which a rename would lose. Under Wine, renames of
// either are refused; on Windows nothing changes.
#pragma once

#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

// Whether this process runs under Wine: its ntdll exports wine_get_version.
bool RunningUnderWine();

// The refusal a rename of the item at `path` (a Win32 path), whose name is
// `name`, meets under Wine; kNone on Windows.
FsError WineRenameRefusal(const wchar_t* path, std::u16string_view name);

}  // namespace hankaku
