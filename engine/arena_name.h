// The engine's one type for a name it keeps: a name of the tree (an
// entry's, a folder's, one the scan left out), copied into the run's arena
// once, and held by one pointer wherever it is needed.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/arena.h"

namespace hankaku {

// The units of a name after one unit that holds its length, and a zero
// after them, in an arena: a record that holds a name costs a pointer for
// it, and its length is at hand without a walk to the zero. A name (and the
// chosen folder's text, the name of the tree's root) is always shorter than
// a path's capacity, which no file system makes as long as 65,536 units.
class ArenaName {
 public:
  ArenaName() = default;

  // A copy of `text` in `arena`.
  static ArenaName Copy(Arena& arena, std::u16string_view text) {
    auto* units = static_cast<char16_t*>(
        arena.Allocate((text.size() + 2) * sizeof(char16_t), alignof(char16_t)));
    units[0] = static_cast<char16_t>(text.size());
    text.copy(units + 1, text.size());
    units[text.size() + 1] = 0;
    return ArenaName(units + 1);
  }

  std::u16string_view view() const {
    return text_ == nullptr ? std::u16string_view() : std::u16string_view(text_, text_[-1]);
  }
  // Zero-terminated.
  const char16_t* c_str() const { return text_ == nullptr ? u"" : text_; }

 private:
  explicit ArenaName(const char16_t* text) : text_(text) {}

  const char16_t* text_ = nullptr;  // past the length
};

}  // namespace hankaku
