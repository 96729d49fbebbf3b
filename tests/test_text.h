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

// Replaces every `from` in `text` by `to`, as tests show a temporary root
// by a short name.
inline void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
}

inline std::u16string Utf16(const std::string& bytes) {
  std::u16string text;
  DecodeName(bytes, text);
  return text;
}

// The full-width form (UTF-8) of printable ASCII: what the tool turns back
// into `ascii`.
inline std::string FullWidth(std::string_view ascii) {
  std::string bytes;
  for (const char c : ascii) {
    const unsigned unit = static_cast<unsigned char>(c) + 0xFEE0;
    bytes +=
        {static_cast<char>(0xE0 | (unit >> 12)), static_cast<char>(0x80 | ((unit >> 6) & 0x3F)),
         static_cast<char>(0x80 | (unit & 0x3F))};
  }
  return bytes;
}

}  // namespace hankaku
