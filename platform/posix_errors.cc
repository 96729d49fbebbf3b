/*
 * Sorts errno values into the engine's error kinds and keeps the number beside the kind.
 */
#include "platform/posix_errors.h"

#include <cerrno>

namespace hankaku {
namespace {

FsError::Kind KindOfErrno(int error) {
  switch (error) {
    case 0:
      return FsError::kNone;
    case ENOENT:
      return FsError::kNotFound;
    case EEXIST:
    // A rename onto a folder that holds items can give this instead of EEXIST.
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
    // EXDEV, say, has no kind of its own; the errno kept beside kOther still tells it apart.
    default:
      return FsError::kOther;
  }
}

}  // namespace

FsError FsErrorFromErrno(int error) { return FsError(KindOfErrno(error), error); }

}  // namespace hankaku
