#include "cli/reasons.h"

#include "cli/messages.h"
#include "engine/utf8_names.h"
#include "platform/system_error_text.h"

namespace hankaku {
namespace {

bool HasSystemText(FsError why) { return why.kind() == FsError::kOther && why.system_code() != 0; }

// The platform's text is English, in ASCII; widened unit by unit, as
// appending a range of another type builds a temporary string.
void AppendSystemText(FsError why, std::u16string& out) {
  char buffer[256];
  for (const char c : SystemErrorText(why.system_code(), buffer)) {
    out.push_back(static_cast<char16_t>(c));
  }
}

// The engine's words are string literals, so each view ends where a NUL
// follows, as gettext wants its texts; po/update.sh extracts them from
// engine/fs_error.cc.
const char* TranslatedWords(FsError why) { return Translate(Describe(why).data()); }

}  // namespace

void AppendReason(FsError why, std::u16string& out) {
  if (HasSystemText(why)) {
    AppendSystemText(why, out);
  } else {
    for (const char c : Describe(why)) out.push_back(static_cast<char16_t>(c));
  }
}

std::u16string LocalizedReason(FsError why) {
  std::u16string reason;
  if (HasSystemText(why)) {
    AppendSystemText(why, reason);
  } else {
    DecodeName(TranslatedWords(why), reason);
  }
  return reason;
}

LocalizedReasons::LocalizedReasons() {
  for (int kind = FsError::kNone; kind <= FsError::kOther; ++kind) {
    words_[kind] = TranslatedWords(static_cast<FsError::Kind>(kind));
  }
}

void LocalizedReasons::Append(FsError why, std::u16string& out) const {
  if (HasSystemText(why)) {
    AppendSystemText(why, out);
  } else {
    DecodeName(words_[why.kind()], out);
  }
}

}  // namespace hankaku
