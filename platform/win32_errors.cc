/*
 * Sorts Win32 error codes into the engine's kinds of error and passes the code itself along with
 * the kind.
 */
#include "platform/win32_errors.h"

#include <windows.h>

namespace hankaku {
namespace {

FsError::Kind KindOfWin32(unsigned long error) {
  switch (error) {
    // Success has a kind too, so a result can be converted without a check first, as Rename does
    // with that of RenameInFolder.
    case ERROR_SUCCESS:
      return FsError::kNone;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return FsError::kNotFound;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return FsError::kAlreadyExists;
    case ERROR_ACCESS_DENIED:
      return FsError::kAccessDenied;
    case ERROR_DIRECTORY:
      return FsError::kNotAFolder;
    case ERROR_FILENAME_EXCED_RANGE:
      return FsError::kNameTooLong;
    case ERROR_INVALID_NAME:
      return FsError::kInvalidName;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return FsError::kBusy;
    case ERROR_WRITE_PROTECT:
      return FsError::kReadOnly;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return FsError::kNoSpace;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return FsError::kOutOfMemory;
    // Codes without a kind here differ only by the number that FsErrorFromWin32 passes on.
    default:
      return FsError::kOther;
  }
}

}  // namespace

FsError FsErrorFromWin32(unsigned long error) {
  return FsError(KindOfWin32(error), static_cast<int>(error));
}

}  // namespace hankaku
