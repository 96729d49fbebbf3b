// A name conversion as a front end chooses it: optionally composition to NFC
// and half-width katakana to full width, then always the full-width ASCII
// conversion of ConvertName with its protected characters.
#pragma once

#include <string>
#include <string_view>

#include "engine/normalizer.h"

namespace hankaku {

class NameConversion {
 public:
  struct Steps {
    // Composes each name (NFC) with this normaliser first; null for none.
    const Normalizer* compose = nullptr;
    // Half-width katakana and punctuation become full-width, and a sound mark
    // ﾞ or ﾟ joins the kana before it where a precomposed form exists.
    bool kana = false;
  };

  explicit NameConversion(Steps steps) : steps_(steps) {}

  // Writes the new name of `name` to `out` and returns true when it differs
  // from `name`; `out` is unspecified otherwise. The new name may be shorter
  // or longer, and converting it again changes nothing. Safe to call from
  // several threads at once, each with its own `out`.
  bool Convert(std::u16string_view name, std::u16string& out) const;

  // False where Convert leaves `name` as it is, found in one read of it and
  // no copy; true where it changes it, or where only the normaliser could
  // tell (a unit that may compose), which is not asked here, so that each
  // name reaches it once at most in a run.
  bool MayChange(std::u16string_view name) const;

 private:
  Steps steps_;
};

// False when `unit` is a starter that composition leaves as it is and that
// never composes with what comes before it: a name made only of such units is
// composed already and never reaches the normaliser. True for every other
// unit, which is not to say that composition changes it.
bool MayCompose(char16_t unit);

}  // namespace hankaku
