// Win32 error codes (GetLastError) as the engine's FsError.
#pragma once

#include "engine/fs_error.h"

namespace hankaku {

FsError FsErrorFromWin32(unsigned long error);

}  // namespace hankaku
