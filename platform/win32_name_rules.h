// What Windows refuses as the name of a new file or folder. The dialog's
// rename pass and the command line both go through Win32FileSystem, which
// asks this before every rename and for every dry-run prediction.
#pragma once

#include <string_view>

#include "engine/fs_error.h"

namespace hankaku {

// kInvalidName when Windows would refuse `name`, store it as another name
// or take it for a device; kNone otherwise.
FsError Win32NameRefusal(std::u16string_view name);

}  // namespace hankaku
