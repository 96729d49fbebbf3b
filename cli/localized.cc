#include "cli/localized.h"

#include "engine/utf8_names.h"

namespace hankaku {

void AppendFilled(std::string_view format, std::initializer_list<std::u16string_view> values,
                  std::u16string& out) {
  size_t copied = 0;  // the bytes of `format` before this are in `out`
  for (size_t at = 0; at + 2 < format.size(); ++at) {
    const char digit = format[at + 1];
    if (format[at] != '{' || digit < '1' || digit > '9' || format[at + 2] != '}' ||
        static_cast<size_t>(digit - '1') >= values.size()) {
      continue;
    }
    DecodeName(format.substr(copied, at - copied), out);
    out.append(values.begin()[digit - '1']);
    at += 2;
    copied = at + 1;
  }
  DecodeName(format.substr(copied), out);
}

std::u16string Localized(const char* english, std::initializer_list<std::u16string_view> values) {
  std::u16string text;
  AppendFilled(Translate(english), values, text);
  return text;
}

Digits::Digits(uint64_t value) : start_(std::size(digits_)) {
  do {
    digits_[--start_] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
}

}  // namespace hankaku
