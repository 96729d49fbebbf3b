// Composition of names to Unicode Normalization Form C, behind an interface so
// that the engine knows no library: each platform supplies its own.
#pragma once

#include <string>

namespace hankaku {

class Normalizer {
 public:
  virtual ~Normalizer() = default;

  // Replaces `text` by its composed form (NFC) and returns true when that
  // differs. CJK compatibility ideographs (U+F900..U+FAFF, U+2F800..U+2FA1F)
  // stay as they are: each run of text between them is composed on its own,
  // so a combining mark after one of them stays where it is. Unpaired
  // surrogates stay as they are. Text the platform cannot compose is left
  // unchanged. Safe to call from several threads at once.
  virtual bool Compose(std::u16string& text) const = 0;
};

}  // namespace hankaku
