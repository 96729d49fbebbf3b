/*
 * Appends UTF-16 text with control characters, invisible and direction-changing ones and unpaired
 * surrogates spelled as backslash escapes, so that a name can't break or reorder the line it is
 * shown in.
 */
#include "cli/shown_text.h"

namespace hankaku {
namespace {

// Goes from the highest digit down, so zeros pad the front: 0x1B in 2 digits gives \x1b. Bits
// beyond `digits` are dropped.
void AppendHex(char16_t prefix, unsigned value, int digits, std::u16string& out) {
  constexpr char16_t kDigits[] = u"0123456789abcdef";
  out.push_back(u'\\');
  out.push_back(prefix);
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    out.push_back(kDigits[(value >> shift) & 0xF]);
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

bool IsShownEscaped(char16_t unit) {
  return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x061C ||
         (unit >= 0x200B && unit <= 0x200F) || (unit >= 0x2028 && unit <= 0x202E) ||
         (unit >= 0x2066 && unit <= 0x2069) || unit == 0xFEFF;
}

void AppendShown(std::u16string_view text, LoneSurrogates surrogates, std::u16string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\n') {
      out += u"\\n";
    } else if (unit == u'\t') {
      out += u"\\t";
    } else if (unit == u'\r') {
      out += u"\\r";
    } else if (unit < 0x20 || unit == 0x7F) {
      AppendHex(u'x', unit, 2, out);
    } else if (IsShownEscaped(unit)) {
      AppendHex(u'u', unit, 4, out);
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out.push_back(unit);  // a pair: one character beyond the BMP
      // Steps past the low half, which would otherwise be escaped as unpaired.
      out.push_back(text[++i]);
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      // Bytes 0x80 to 0xFF stand at 0xDC00 plus their value: 0xDCE9 gives \xe9.
      if (surrogates == LoneSurrogates::kAreBytes && unit >= 0xDC80 && unit <= 0xDCFF) {
        AppendHex(u'x', unit - 0xDC00, 2, out);
      } else {
        AppendHex(u'u', unit, 4, out);
      }
    } else {
      out.push_back(unit);
    }
  }
}

}  // namespace hankaku
