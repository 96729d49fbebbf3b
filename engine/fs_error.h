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
  // Refusals of a platform layer that would otherwise damage data: a link
  // whose rename would move what it points to, and a name whose bytes the
  // host could not decode, so that a rename would lose them.
  kUnsafeLink,
  kUndecodableName,
  kOther,
};

// The reason in words, as a person reads it in a message: "already exists".
std::string_view Describe(FsError error);

}  // namespace hankaku
