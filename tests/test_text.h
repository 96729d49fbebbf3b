// UTF-8 in tests, UTF-16 in the engine: conversions both ways, so that
// tests can write and compare names as ordinary string literals.
#pragma once

#include <string>
#include <string_view>

#include "engine/utf8_names.h"

namespace hankaku {

inline std::string Utf8(std::u16string_view text) {
  std::string bytes;
  EncodeName(text, bytes);
  return bytes;
}

inline std::u16string Utf16(const std::string& bytes) {
  std::u16string text;
  DecodeName(bytes, text);
  return text;
}

}  // namespace hankaku
