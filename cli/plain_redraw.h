// Redrawing a line on a console that reads no escape sequences, such as a
// Windows console without virtual-terminal processing, which would show
// "\x1b[K" as "←[K".
#pragma once

#include <string>
#include <string_view>

namespace hankaku {

class PlainRedraw {
 public:
  // Appends `text` to `out` with each "erase to the end of the line"
  // (ESC [ K) drawn as blanks over what the line still shows, followed by
  // as many backspaces; other escape sequences are dropped.
  void Translate(std::u16string_view text, std::u16string& out);

 private:
  size_t column_ = 0;  // where the cursor is on the current line
  size_t shown_ = 0;   // how much of the current line holds text
};

}  // namespace hankaku
