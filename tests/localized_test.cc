// Messages with their values put in, as a translation may order them.
#include "cli/localized.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_text.h"

namespace hankaku {
namespace {

TEST(LocalizedTest, ValuesGoWhereTheirNumbersStand) {
  const struct {
    std::string format;
    std::vector<std::u16string> values;
    std::string filled;
  } cases[] = {
      {"'{1}' to '{2}': {3}", {u"a", u"b", u"c"}, "'a' to 'b': c"},
      // A translation orders them as its language needs, and may repeat one.
      {"'{2}' を '{1}' から {2}", {u"元", u"先"}, "'先' を '元' から 先"},
      // A value is put in as it is, placeholders and all.
      {"{1}{2}", {u"{2}", u"x"}, "{2}x"},
      // What is no placeholder of the values given stays as it is.
      {"{0} {3} {10} {a} { 1} {1", {u"a", u"b"}, "{0} {3} {10} {a} { 1} {1"},
      {"{", {}, "{"},
      {"", {u"a"}, ""},
      {"{1}", {u""}, ""},
      // Names of any kind, bytes that are not UTF-8 among them.
      {"{1}: ｆｕｌｌ", {u"\xdcff\n"}, "\xff\n: ｆｕｌｌ"},
  };
  for (const auto& c : cases) {
    std::vector<std::u16string_view> views(c.values.begin(), c.values.end());
    std::u16string out = u">";
    switch (views.size()) {  // an initializer list is the callers' way
      case 0:
        AppendFilled(c.format, {}, out);
        break;
      case 1:
        AppendFilled(c.format, {views[0]}, out);
        break;
      case 2:
        AppendFilled(c.format, {views[0], views[1]}, out);
        break;
      default:
        AppendFilled(c.format, {views[0], views[1], views[2]}, out);
        break;
    }
    EXPECT_EQ(Utf8(out), ">" + c.filled) << c.format;
  }
}

TEST(LocalizedTest, DigitsAreTheNumbersDecimalForm) {
  for (const uint64_t value : {uint64_t{0}, uint64_t{7}, uint64_t{1024}, UINT64_MAX}) {
    EXPECT_EQ(Utf8(std::u16string(Digits(value))), std::to_string(value));
  }
}

// Without a catalog for the language (the tests' own, C), the English text
// is the message.
TEST(LocalizedTest, EnglishWhereNoCatalogSpeaks) {
  EXPECT_EQ(Utf8(Localized("cannot read folder '{1}': {2}", {u"/x", u"gone"})),
            "cannot read folder '/x': gone");
  EXPECT_STREQ(Translate(""), "");  // not the catalog's header
}

}  // namespace
}  // namespace hankaku
