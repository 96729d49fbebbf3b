#include "engine/fs_error.h"

namespace hankaku {

// po/update.sh extracts every text of this file for the catalogs.
std::string_view Describe(FsError error) {
  switch (error.kind()) {
    case FsError::kNone:
      // TRANSLATORS: the texts of this file are the reasons why a file could
      // not be renamed or read, or a journal kept, put after a colon in the
      // messages.
      return "no error";
    case FsError::kNotFound:
      return "no such file or folder";
    case FsError::kAlreadyExists:
      return "already exists";
    case FsError::kAccessDenied:
      return "permission denied";
    case FsError::kNotAFolder:
      return "not a folder";
    case FsError::kNameTooLong:
      return "name too long";
    case FsError::kInvalidName:
      return "name not allowed";
    case FsError::kBusy:
      return "in use";
    case FsError::kReadOnly:
      return "read-only file system";
    case FsError::kNoSpace:
      return "no space left";
    case FsError::kIoError:
      return "input/output error";
    case FsError::kOutOfMemory:
      return "out of memory";
    case FsError::kUnsafeLink:
      return "a link: not renamed under Wine, which would move what it points to";
    case FsError::kUndecodableName:
      return "name not UTF-8 on the host: not renamed under Wine, which would lose its bytes";
    case FsError::kNameTooLongForHost:
      return "new name longer than 255 bytes of UTF-8: not renamed under Wine, which would cut it";
    case FsError::kChangedSinceListed:
      return "changed since it was listed";
    case FsError::kNotRegularFile:
      return "not a regular file";
    case FsError::kNotUsersOwn:
      return "not the user's own: another user owns it, or may change it or a folder above it";
    case FsError::kHoldsJournals:
      return "holds the journals that take the run back";
    case FsError::kLowerLayerFolder:
      return "folder from the overlay's lower layer (the image): renaming it needs the overlay "
             "mounted with redirect_dir=on";
    case FsError::kOther:
      break;
  }
  return "failed";
}

}  // namespace hankaku
