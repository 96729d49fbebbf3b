// Why a file-system operation failed, in platform-neutral terms.
#pragma once

#include <string_view>

namespace hankaku {

enum class FsError {
  kNone,
  kNotFound,
  kAlreadyExists,
  kAccessDenied,
  kNotAFolder,
  kNameTooLong,
  kInvalidName,
  kBusy,
  kReadOnly,
  kNoSpace,
  kIoError,
  kOutOfMemory,
  kOther,
};

// The reason in words, as a person reads it in a message: "already exists".
std::string_view Describe(FsError error);

}  // namespace hankaku
