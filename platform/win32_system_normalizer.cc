#include <windows.h>

#include <string>

#include "platform/system_normalizer.h"
#include "platform/wide_text.h"

namespace hankaku {
namespace {

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character at `i`: its units (two for a surrogate pair, one otherwise)
// and whether composition must leave it alone: a CJK compatibility
// ideograph (U+F900..U+FAFF, or a pair for U+2F800..U+2FA1F) or an unpaired
// surrogate, which NormalizeString refuses. A pair is taken whole, so that a
// run never ends between its halves.
struct Character {
  size_t units;
  bool kept;
};

Character CharacterAt(std::u16string_view text, size_t i) {
  const char16_t unit = text[i];
  if (unit >= 0xF900 && unit <= 0xFAFF) return {1, true};
  if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
    const char32_t code_point = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    return {2, code_point >= 0x2F800 && code_point <= 0x2FA1F};
  }
  return {1, IsHigh(unit) || IsLow(unit)};
}

// Appends the NFC form of `run`, which holds no kept unit, to `out`; false
// when Windows cannot compose it.
bool AppendComposed(std::u16string_view run, std::u16string& out) {
  const wchar_t* source = AsWide(run.data());
  const int length = static_cast<int>(run.size());
  if (IsNormalizedString(NormalizationC, source, length)) {
    out += run;
    return true;
  }
  // The first call estimates the length; a second call with more room is
  // needed only when the estimate falls short.
  int room = NormalizeString(NormalizationC, source, length, nullptr, 0);
  for (int attempt = 0; attempt < 2 && room > 0; ++attempt) {
    const size_t start = out.size();
    out.resize(start + room);
    const int written = NormalizeString(NormalizationC, source, length,
                                        reinterpret_cast<wchar_t*>(out.data() + start), room);
    if (written > 0) {
      out.resize(start + written);
      return true;
    }
    out.resize(start);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    room = -written;
    if (room <= 0) room = 3 * length;
  }
  return false;
}

class Win32Normalizer final : public Normalizer {
 public:
  bool Compose(std::u16string& text) const override {
    // Each run between kept units is composed on its own, as a filtered
    // normaliser does: a combining mark after a kept ideograph stays after it.
    std::u16string composed;
    composed.reserve(text.size());
    const std::u16string_view view(text);
    size_t run_start = 0;
    size_t i = 0;
    while (true) {
      const Character character = i < view.size() ? CharacterAt(view, i) : Character{0, true};
      if (!character.kept) {
        i += character.units;
        continue;
      }
      if (i > run_start && !AppendComposed(view.substr(run_start, i - run_start), composed)) {
        return false;
      }
      if (i == view.size()) break;
      composed += view.substr(i, character.units);
      i += character.units;
      run_start = i;
    }
    if (composed == text) return false;
    text = std::move(composed);
    return true;
  }
};

}  // namespace

const Normalizer* SystemNormalizer() {
  static const Win32Normalizer normalizer;
  return &normalizer;
}

}  // namespace hankaku
