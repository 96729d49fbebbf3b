/*
 * Sorts Win32 error codes into the engine's error kinds and words them for messages. The kind is a
 * coarse class chosen by a switch; the raw code is passed on beside it, so codes that share a kind
 * stay distinguishable. SystemErrorText works from such a raw code, not from the kind.
 */
#include "platform/win32_errors.h"

#include <windows.h>

#include "platform/system_error_text.h"

namespace hankaku {
namespace {

FsError::Kind KindOfWin32(unsigned long error) {
  switch (error) {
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
    default:
      return FsError::kOther;
  }
}

}  // namespace

FsError FsErrorFromWin32(unsigned long error) {
  return FsError(KindOfWin32(error), static_cast<int>(error));
}

std::string_view SystemErrorText(int code, std::span<char> buffer) {
  // Inserts are ignored because no arguments are passed for placeholders such as %1. A text too
  // long for `buffer` makes the call return 0.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(code), MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT),
                                buffer.data(), static_cast<DWORD>(buffer.size()), nullptr);
  // The text ends in a full stop and a line end.
  while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' ||
                        buffer[length - 1] == '.' || buffer[length - 1] == ' ')) {
    // "Access is denied.\r\n" shrinks from 19 characters to 16.
    --length;
  }
  // Returning here also keeps buffer[0] from being read when nothing was written. Otherwise the
  // result points into the caller's buffer and lives only as long as it.
  if (length == 0) return "failed";
  if (buffer[0] >= 'A' && buffer[0] <= 'Z') buffer[0] += 'a' - 'A';
  return std::string_view(buffer.data(), length);
}

}  // namespace hankaku
