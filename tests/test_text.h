// UTF-8 in tests, UTF-16 in the engine: conversions both ways, so that
// tests can write and compare names as ordinary string literals.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/utf8_names.h"

namespace hankaku {

// Lines in sorted order, as a tree's items and the failures of several
// threads are compared.
inline std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

inline std::string Utf8(std::u16string_view text) {
  std::string bytes;
  EncodeName(text, bytes);
  return bytes;
}

// Replaces every `from` in `text` by `to`, as tests show a temporary root
// by a short name.
// Built anew rather than replaced in place: GCC 12 warns wrongly of
// overlapping copies (-Wrestrict) where std::string::replace is inlined.
inline void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::string replaced;
  size_t start = 0;
  for (size_t at; (at = text.find(from, start)) != std::string::npos; start = at + from.size()) {
    replaced.append(text, start, at - start).append(to);
  }
  replaced.append(text, start);
  text = std::move(replaced);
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
