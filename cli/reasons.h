// Why an operation failed, in words: in English for what scripts read (the
// "reason" of --json), in the user's language for messages.
#pragma once

#include <string>

#include "engine/fs_error.h"

namespace hankaku {

// Appends the reason for `why` in English: the engine's word for its kind,
// or the platform's text for its code when the engine has none.
void AppendReason(FsError why, std::u16string& out);

// The same in the user's language.
std::u16string LocalizedReason(FsError why);

// The engine's words for every kind in the user's language, looked up when
// it is made, so that appending one later allocates nothing: a run reports
// its failures even when memory has run out.
class LocalizedReasons {
 public:
  LocalizedReasons();
  // Appends the reason for `why`, as LocalizedReason gives it.
  void Append(FsError why, std::u16string& out) const;

 private:
  const char* words_[FsError::kOther + 1];
};

}  // namespace hankaku
