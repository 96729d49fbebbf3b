/*
 * Looks a message up by its unfilled English text, then decodes the UTF-8 result and puts the
 * values in during one pass from left to right.
 */
#include "cli/localized.h"

#include "engine/utf8_names.h"

namespace hankaku {

std::u16string Filled(std::string_view format, std::initializer_list<std::u16string_view> values) {
  std::u16string decoded;
  DecodeName(format, decoded);
  std::u16string text;
  for (size_t at = 0; at < decoded.size();) {
    // The digit is checked against the number of values before it is used as an index: with two
    // values, {3} stays as text, and so does {10}, whose third unit is no brace.
    const bool placeholder = at + 2 < decoded.size() && decoded[at] == u'{' &&
                             decoded[at + 1] >= u'1' && decoded[at + 1] <= u'9' &&
                             decoded[at + 2] == u'}' &&
                             static_cast<size_t>(decoded[at + 1] - u'1') < values.size();
    if (placeholder) {
      text.append(values.begin()[decoded[at + 1] - u'1']);
      at += 3;
    } else {
      text.push_back(decoded[at++]);
    }
  }
  return text;
}

std::u16string Localized(const char* english, std::initializer_list<std::u16string_view> values) {
  return Filled(Translate(english), values);
}

}  // namespace hankaku
