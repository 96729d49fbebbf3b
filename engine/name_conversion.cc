#include "engine/name_conversion.h"

#include "engine/convert_name.h"
#include "engine/kana_table.h"

namespace hankaku {
namespace {

bool IsHalfWidthKana(char16_t unit) {
  return unit >= kFirstHalfWidthKana && unit <= kLastHalfWidthKana;
}

// Replaces each half-width kana and punctuation unit by its full-width form
// and joins sound marks to the kana before them; returns true when anything
// changed.
bool WidenKana(std::u16string& name) {
  size_t out = 0;
  bool changed = false;
  for (const char16_t unit : name) {
    if (!IsHalfWidthKana(unit)) {
      name[out++] = unit;
      continue;
    }
    changed = true;
    if (unit == kHalfWidthVoicedMark || unit == kHalfWidthSemiVoicedMark) {
      // The unit before is already in its final form: a kana that a mark has
      // joined has no further voiced form, so a second mark stays spacing.
      if (out > 0) {
        if (const char16_t joined = JoinedKana(name[out - 1], unit); joined != 0) {
          name[out - 1] = joined;
          continue;
        }
      }
    }
    name[out++] = kFullWidthKana[unit - kFirstHalfWidthKana];
  }
  name.resize(out);
  return changed;
}

bool Compose(const Normalizer& normalizer, std::u16string& name) {
  for (const char16_t unit : name) {
    if (MayCompose(unit)) return normalizer.Compose(name);
  }
  return false;
}

}  // namespace

// The blocks below the combining diacritics (ASCII, Latin-1 and more), the
// CJK punctuation, kana and ideographs except the combining marks among them,
// the kept compatibility ideographs, and the half-width and full-width forms:
// what nearly every name is made of.
bool MayCompose(char16_t unit) {
  if (unit < 0x0300) return false;
  if (unit >= 0x3000 && unit <= 0x9FFF) {
    return (unit >= 0x302A && unit <= 0x302F) || unit == 0x3099 || unit == 0x309A;
  }
  return !(unit >= 0xF900 && unit <= 0xFAFF) && !(unit >= 0xFF00 && unit <= 0xFFEF);
}

bool NameConversion::Convert(std::u16string_view name, std::u16string& out) const {
  out.assign(name);
  bool changed = false;
  if (steps_.compose != nullptr) changed = Compose(*steps_.compose, out);
  bool widened = false;
  if (steps_.kana) widened = WidenKana(out);
  const bool narrowed = ConvertName(out.data());
  // The later steps can leave a base beside a combining mark that it composes
  // with (Ａ and U+0301 become A and U+0301, which is Á), so a name they
  // changed is composed once more: converting the result again changes nothing.
  if (steps_.compose != nullptr && (widened || narrowed)) Compose(*steps_.compose, out);
  return (changed || widened || narrowed) && out != name;
}

}  // namespace hankaku
