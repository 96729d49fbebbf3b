// Small helpers for zero-terminated UTF-16 text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace hankaku {

inline size_t TextLength(const char16_t* text) { return std::char_traits<char16_t>::length(text); }

// Writes `text` and a terminator at `destination`, which has room for both.
inline void WriteText(char16_t* destination, std::u16string_view text) {
  std::char_traits<char16_t>::copy(destination, text.data(), text.size());
  destination[text.size()] = 0;
}

}  // namespace hankaku
