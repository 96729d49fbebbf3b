// errno values as the engine's FsError.
#pragma once

#include "engine/fs_error.h"

namespace hankaku {

// Keeps `error` as the system code of the result.
FsError FsErrorFromErrno(int error);

}  // namespace hankaku
