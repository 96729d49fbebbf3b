/*
 * Copies text while tracking the cursor across calls, so that an erase can be drawn with blanks
 * and backspaces.
 */
#include "cli/plain_redraw.h"

#include <algorithm>

namespace hankaku {

void PlainRedraw::Translate(std::u16string_view text, std::u16string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'\x1b' && i + 1 < text.size() && text[i + 1] == u'[') {
      // A control sequence: parameters, then one final unit in @..~.
      size_t end = i + 2;
      while (end < text.size() && !(text[end] >= u'@' && text[end] <= u'~')) ++end;
      // With 10 units shown and the cursor at column 4, six blanks cover the rest and six
      // backspaces bring the cursor back to 4.
      if (end < text.size() && text[end] == u'K' && shown_ > column_) {
        out.append(shown_ - column_, u' ');
        out.append(shown_ - column_, u'\b');
        shown_ = column_;
      }
      // A sequence with no final unit runs to the end of the text, which ends the loop.
      i = end;
      continue;
    }
    out.push_back(c);
    if (c == u'\n') {
      column_ = shown_ = 0;
    } else if (c == u'\r') {
      column_ = 0;
    } else if (c == u'\b') {
      column_ -= column_ > 0 ? 1 : 0;
    } else {
      shown_ = std::max(shown_, ++column_);
    }
  }
}

}  // namespace hankaku
