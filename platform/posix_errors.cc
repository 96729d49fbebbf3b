#include "platform/posix_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/system_error_text.h"

namespace hankaku {
namespace {

FsError::Kind KindOfErrno(int error) {
  switch (error) {
    case 0:
      return FsError::kNone;
    case ENOENT:
      return FsError::kNotFound;
    case EEXIST:
    case ENOTEMPTY:
      return FsError::kAlreadyExists;
    case EACCES:
    case EPERM:
      return FsError::kAccessDenied;
    case ENOTDIR:
      return FsError::kNotAFolder;
    case ENAMETOOLONG:
      return FsError::kNameTooLong;
    case EINVAL:
    case EILSEQ:
      return FsError::kInvalidName;
    case EBUSY:
    case ETXTBSY:
      return FsError::kBusy;
    case EROFS:
      return FsError::kReadOnly;
    case ENOSPC:
    case EDQUOT:
      return FsError::kNoSpace;
    case EIO:
      return FsError::kIoError;
    case ENOMEM:
      return FsError::kOutOfMemory;
    default:
      return FsError::kOther;
  }
}

}  // namespace

FsError FsErrorFromErrno(int error) { return FsError(KindOfErrno(error), error); }

std::string_view SystemErrorText(int code, std::span<char> buffer) {
  // The GNU strerror_r returns its text, which need not be in the buffer
  // (it may be a constant string), so the text is copied there.
  char text[256];
  const std::string_view found = strerror_r(code, text, sizeof text);
  const size_t size = std::min(found.size(), buffer.size());
  std::copy_n(found.begin(), size, buffer.begin());
  // "No space left on device" reads "no space left on device" after a colon.
  if (size > 0 && buffer[0] >= 'A' && buffer[0] <= 'Z') buffer[0] += 'a' - 'A';
  return std::string_view(buffer.data(), size);
}

}  // namespace hankaku
