// Why a file-system operation failed, in platform-neutral terms, with the
// system's own code beside it for errors that have no word of their own.
#pragma once

#include <string_view>

namespace hankaku {

class FsError {
 public:
  enum Kind {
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
    // whose rename would move what it points to, a name whose bytes the
    // host could not decode, so that a rename would lose them, and a new
    // name longer than the host stores, which it would cut.
    kUnsafeLink,
    kUndecodableName,
    kNameTooLongForHost,
    // A folder that is no longer the one listed (or a link now): renaming
    // in it could reach items outside the chosen folder.
    kChangedSinceListed,
    // What the journals are kept in and read from is refused unless it is
    // a regular file (a folder, for the state folder) that the user owns and
    // nobody else may change.
    kNotRegularFile,
    kNotUsersOwn,
    // Not renamed: the folder that holds the journals, or a folder on the
    // way to it, which a run must leave where it is to be taken back.
    kHoldsJournals,
    // A folder that an overlay (a container's file system) has from its
    // lower layer, the image, and cannot rename without redirects: Linux
    // says only "invalid cross-device link".
    kLowerLayerFolder,
    kOther,
  };

  constexpr FsError(Kind kind = kNone, int system_code = 0)  // NOLINT: implicit by design
      : kind_(kind), system_code_(system_code) {}

  constexpr Kind kind() const { return kind_; }
  // The platform's code (errno, GetLastError) the error came from; 0 when
  // the engine made it up or nobody knows.
  constexpr int system_code() const { return system_code_; }

  // Errors of one kind are the same error, whatever code they came from.
  friend constexpr bool operator==(FsError a, FsError b) { return a.kind_ == b.kind_; }

 private:
  Kind kind_;
  int system_code_;
};

// The reason in words, as a person reads it in a message: "already exists".
// kOther says only "failed": a front end that knows the platform words the
// system code instead. Each text is a string literal, in English, so a NUL
// follows it, and a front end may look it up in its catalog of translations.
std::string_view Describe(FsError error);

}  // namespace hankaku
