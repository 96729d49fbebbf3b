// errno values as the engine's FsError.
#pragma once

#include "engine/fs_error.h"

namespace hankaku {

FsError FsErrorFromErrno(int error);

}  // namespace hankaku
