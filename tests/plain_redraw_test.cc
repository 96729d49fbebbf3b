#include "cli/plain_redraw.h"

#include <gtest/gtest.h>

#include <string>

namespace hankaku {
namespace {

std::u16string Erase(size_t width) {
  return std::u16string(width, u' ') + std::u16string(width, u'\b');
}

// The progress line as the reporter draws it: each redraw returns to the
// line's start and erases it; a message ends it.
TEST(PlainRedrawTest, ErasesWithBlanksWhatTheLineStillShows) {
  struct Step {
    std::u16string_view text;
    std::u16string drawn;
  };
  const Step steps[] = {
      {u"\r\x1b[K12 items scanned", u"\r12 items scanned"},
      {u"\r\x1b[K9 items renamed", u"\r" + Erase(16) + u"9 items renamed"},
      {u"\r\x1b[K", u"\r" + Erase(15)},
      {u"\r\x1b[K", u"\r"},  // nothing left to erase
      {u"done\nnext", u"done\nnext"},
      {u"\rne\x1b[K", u"\rne" + Erase(2)},         // only the end of the line
      {u"\n\x1b[1;31mred\x1b[0m\x1b[", u"\nred"},  // other sequences vanish
  };
  PlainRedraw redraw;
  for (const Step& step : steps) {
    std::u16string drawn;
    redraw.Translate(step.text, drawn);
    EXPECT_EQ(drawn, step.drawn) << std::string(step.text.begin(), step.text.end());
  }
}

}  // namespace
}  // namespace hankaku
