// ConvertName on any UTF-16 name, and each NameConversion the command line
// offers on the same name: the input's bytes taken two at a time as code
// units, up to the first zero unit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/convert_name.h"
#include "engine/name_conversion.h"
#include "engine/text.h"
#include "platform/system_normalizer.h"
#include "tests/fuzz/fuzz_check.h"

namespace hankaku {
namespace {

bool Converts(char16_t unit) {
  const bool in_range = (unit >= u'\uFF01' && unit <= u'\uFF5D') || unit == u'\u3000';
  return in_range && std::u16string_view(ProtectedChars).find(unit) == std::u16string_view::npos;
}

bool IsHigh(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLow(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The parts of `text` that no conversion may change, in order: the unpaired
// surrogates (undecodable bytes among them) and the CJK compatibility
// ideographs, and, without composition, everything outside the full-width
// forms, the half-width kana and the CJK punctuation and kana blocks (which
// hold what those become, and ASCII, what full-width forms become).
std::u16string Kept(std::u16string_view text, bool composed) {
  std::u16string kept;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1])) {
      const char32_t code_point = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      if (!composed || (code_point >= 0x2F800 && code_point <= 0x2FA1F)) kept += text.substr(i, 2);
      ++i;
    } else if (IsHigh(unit) || IsLow(unit) || (unit >= 0xF900 && unit <= 0xFAFF)) {
      kept += unit;
    } else if (!composed && !(unit >= 0xFF01 && unit <= 0xFF9F) &&
               !(unit >= 0x3000 && unit <= 0x30FF) && !(unit >= 0x20 && unit <= 0x7D)) {
      kept += unit;
    }
  }
  return kept;
}

// What every conversion the command line offers must do with `name`.
void CheckConversions(const std::u16string& name) {
  const Normalizer* normalizer = SystemNormalizer();
  Require(normalizer != nullptr, "the platform has a normaliser");
  for (const bool compose : {false, true}) {
    for (const bool kana : {false, true}) {
      const NameConversion conversion({compose ? normalizer : nullptr, kana});
      std::u16string out;
      const bool changed = conversion.Convert(name, out);
      if (!changed) out = name;
      Require(changed == (out != name), "the result says whether the name changed");
      std::u16string again;
      Require(!conversion.Convert(out, again), "a second conversion changes nothing");
      Require(Kept(out, compose) == Kept(name, compose),
              "surrogates, kept ideographs and, without composition, all other text stay");
      for (const char16_t unit : out) {
        Require(unit != 0, "no unit becomes zero");
        Require(!Converts(unit), "nothing convertible is left");
        Require(!kana || unit < 0xFF61 || unit > 0xFF9F, "no half-width kana is left");
      }
      if (!compose) Require(out.size() <= name.size(), "only composition makes a name longer");
    }
  }
}

}  // namespace
}  // namespace hankaku

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using hankaku::Require;
  std::u16string name(size / 2, u'\0');
  std::memcpy(name.data(), data, name.size() * 2);
  name.resize(hankaku::TextLength(name.c_str()));
  const std::u16string before = name;

  const bool changed = hankaku::ConvertName(name.data());
  Require(hankaku::TextLength(name.c_str()) == before.size(), "the length never changes");
  Require(changed == (name != before), "the result says whether a unit was replaced");
  for (size_t i = 0; i < before.size(); ++i) {
    if (hankaku::Converts(before[i])) {
      Require(name[i] >= u' ' && name[i] <= u'}', "a converted unit becomes printable ASCII");
    } else {
      Require(name[i] == before[i], "protected units and units outside the range stay");
    }
  }

  const std::u16string once = name;
  Require(!hankaku::ConvertName(name.data()), "a second conversion reports no change");
  Require(name == once, "a second conversion changes nothing");

  hankaku::CheckConversions(before);
  return 0;
}
