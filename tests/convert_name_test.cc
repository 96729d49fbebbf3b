#include "engine/convert_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/recording_reporter.h"

namespace hankaku {
namespace {

struct Case {
  std::u16string name;
  std::u16string expected;
  bool changed;
};

TEST(ConvertNameTest, ConvertsFullWidthAsciiAndKeepsTheRest) {
  const Case cases[] = {
      {u"ＲＥＰＯＲＴ２０１４", u"REPORT2014", true},
      {u"ｓｕｍｍａｒｙ．ｔｘｔ", u"summary.txt", true},
      {u"Ａｂ", u"Ab", true},  // case is kept
      {u"\u3000ａ\u3000ｂ\u3000", u" a b ", true},
      {u"ｍｅｍｏ（１）．ｔｘｔ", u"memo（1）.txt", true},
      {u"＂［］｀！", u"\"[]`!", true},  // U+FF02, U+FF3B, U+FF3D, U+FF40, U+FF01
      {u"ｘ｝～＼／", u"x｝～＼／", true},
      {u"plain ascii.txt", u"plain ascii.txt", false},
      {u"￥／：＊？＜＞｜｛｝％（）＆”～＼", u"￥／：＊？＜＞｜｛｝％（）＆”～＼", false},
      {u"報告書ｶﾀｶﾅ￠￦", u"報告書ｶﾀｶﾅ￠￦", false},          // kana and U+FFE0.. stay
      {u"\xD83D\xDE00\xDC81", u"\xD83D\xDE00\xDC81", false},  // surrogates stay
      {u"", u"", false},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    EXPECT_EQ(ConvertName(name.data()), c.changed) << Utf8(c.name);
    EXPECT_EQ(name, c.expected) << Utf8(c.name);
  }
}

TEST(ConvertNameTest, RangeEndsAreExact) {
  const Case cases[] = {
      {u"\uFF00\uFF01\uFF5D\uFF5E\uFF5F", u"\uFF00!\uFF5D\uFF5E\uFF5F", true},
      {u"\u2FFF\u3000\u3001", u"\u2FFF \u3001", true},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    EXPECT_EQ(ConvertName(name.data()), c.changed);
    EXPECT_EQ(name, c.expected);
  }
}

// For every single unit: protected units stay, a second conversion changes
// nothing, and no conversion yields path syntax or a wildcard.
TEST(ConvertNameTest, PropertiesHoldForEveryUnit) {
  const std::u16string_view protected_chars(ProtectedChars);
  EXPECT_EQ(protected_chars.size(), 17u);
  const std::u16string_view syntax = u"/\\:*?<>|";
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    char16_t name[] = {static_cast<char16_t>(unit), 0};
    const bool changed = ConvertName(name);
    ASSERT_EQ(changed, name[0] != unit) << std::hex << unit;
    if (protected_chars.find(static_cast<char16_t>(unit)) != std::u16string_view::npos) {
      ASSERT_FALSE(changed) << std::hex << unit;
    }
    if (changed) {
      ASSERT_EQ(syntax.find(name[0]), std::u16string_view::npos) << std::hex << unit;
    }
    ASSERT_FALSE(ConvertName(name)) << std::hex << unit;
  }
}

// The copying form is what a run uses; it must agree with the in-place one
// wherever the first unit to replace stands, and leave `out` alone for a
// name that stays.
TEST(ConvertNameTest, CopyAgreesWithInPlace) {
  std::vector<std::u16string> names = {
      u"",
      u"plain",
      u"Ａ",
      u"ａbc",
      u"abｃ",
      u"ab\u3000",
      u"報告ｶﾀｶﾅ",
      u"￥／ａ／￥",
      u"\xD83D\xDE00Ａ",
      u"ＲＥＰＯＲＴ２０１４．ｔｘｔ",
      std::u16string(300, u'x') + u"ｙ",
  };
  for (uint32_t unit = 1; unit <= 0xFFFF; ++unit) {
    names.push_back(u"ab" + std::u16string(1, static_cast<char16_t>(unit)) + u"cd");
  }
  for (const std::u16string& name : names) {
    std::u16string in_place = name;
    const bool changed = ConvertName(in_place.data());
    std::u16string copy = u"untouched";
    ASSERT_EQ(ConvertName(std::u16string_view(name), copy), changed) << Utf8(name);
    ASSERT_EQ(copy, changed ? in_place : u"untouched") << Utf8(name);
  }
}

}  // namespace
}  // namespace hankaku
