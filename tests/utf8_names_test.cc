/*
 * Checks that DecodeName and EncodeName undo each other, so a file name's bytes survive the trip
 * through UTF-16 whether or not they are valid UTF-8. A byte outside any valid sequence becomes a
 * lone low surrogate, 0xDC00 plus the byte: 0x83 gives 0xDC83. Valid UTF-8 never decodes to a lone
 * surrogate, so the two cases cannot be confused.
 */
#include "engine/utf8_names.h"

#include <gtest/gtest.h>

#include <string>

namespace hankaku {
namespace {

struct Case {
  std::string bytes;
  std::u16string text;
};

TEST(Utf8NamesTest, DecodesValidUtf8AndEscapesEveryOtherByte) {
  const Case cases[] = {
      {"plain", u"plain"},
      {"\xEF\xBC\xA1\xE3\x80\x80", u"Ａ\u3000"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},  // outside the BMP: a surrogate pair
      {"\x83\x65\x83\x58\x83\x67.txt", u"\xDC83\x65\xDC83\x58\xDC83\x67.txt"},  // Shift_JIS
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                                            // overlong '/'
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // past U+10FFFF
      {"\xE3\x81", u"\xDCE3\xDC81"},                      // cut short
      {"\xE3\x81\xEF\xBC\xA1", u"\xDCE3\xDC81Ａ"},        // cut short, then valid
      {"\xFF\xFE", u"\xDCFF\xDCFE"},
  };
  for (const Case& c : cases) {
    std::u16string text;
    DecodeName(c.bytes, text);
    EXPECT_EQ(text, c.text);
    std::string bytes;
    EncodeName(text, bytes);
    EXPECT_EQ(bytes, c.bytes);
  }
}

// The pairs include a lead byte followed by a right or a wrong continuation byte; sequences of
// three and four bytes are covered by the table above.
TEST(Utf8NamesTest, EveryTwoByteStringComesBackUnchanged) {
  for (int first = 0; first < 256; ++first) {
    for (int second = 0; second < 256; ++second) {
      const std::string input{static_cast<char>(first), static_cast<char>(second)};
      std::u16string text;
      DecodeName(input, text);
      std::string output;
      EncodeName(text, output);
      ASSERT_EQ(output, input) << first << " " << second;
    }
  }
}

}  // namespace
}  // namespace hankaku
