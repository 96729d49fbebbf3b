// The platform's normaliser, ICU on Linux and NormalizeString on Windows: the
// same table must pass on both, since --nfc must rename alike on both.
#include <gtest/gtest.h>

#include <string>

#include "engine/kana_table.h"
#include "engine/name_conversion.h"
#include "platform/system_normalizer.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

struct Case {
  std::u16string name;
  std::u16string expected;
};

std::string Units(std::u16string_view text) {
  std::string shown;
  for (const char16_t unit : text) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    shown += ' ';
    for (int shift = 12; shift >= 0; shift -= 4) shown += kDigits[unit >> shift & 0xF];
  }
  return shown;
}

class NormalizerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(normalizer_, nullptr); }

  // Composes each case with the normaliser alone and as the conversion's
  // first step, which must agree, and checks that a second conversion
  // changes nothing.
  void Check(const Case& c) {
    std::u16string text = c.name;
    EXPECT_EQ(normalizer_->Compose(text), c.expected != c.name) << Units(c.name);
    EXPECT_EQ(text, c.expected) << Units(c.name) << " gave" << Units(text);

    std::u16string out;
    const bool changed = nfc_.Convert(c.name, out);
    EXPECT_EQ(changed, c.expected != c.name) << Units(c.name);
    if (changed) {
      EXPECT_EQ(out, c.expected) << Units(c.name) << " gave" << Units(out);
    }
    std::u16string again;
    EXPECT_FALSE(nfc_.Convert(c.expected, again)) << Units(c.expected) << " gave" << Units(again);
  }

  const Normalizer* normalizer_ = SystemNormalizer();
  const NameConversion nfc_{{.compose = normalizer_}};
};

// Names from a Mac hold か and U+3099 where が is meant: every voiced and
// semi-voiced kana, hiragana and katakana, composes.
TEST_F(NormalizerTest, EveryDecomposedVoicedKanaComposes) {
  for (const auto& [pairs, mark] :
       {std::pair{kVoicedPairs, u'\u3099'}, std::pair{kSemiVoicedPairs, u'\u309A'}}) {
    for (size_t i = 0; i < pairs.size(); i += 2) {
      Check({{pairs[i], mark}, {pairs[i + 1]}});
    }
  }
  Check({u"か\u3099いと\u3099.txt", u"がいど.txt"});
  Check({u"ファイル\u3099", u"ファイル\u3099"});  // ル has no voiced form
}

TEST_F(NormalizerTest, ComposesLatinAndHangulAndExpandsExclusions) {
  const Case cases[] = {
      {u"Cafe\u0301 re\u0301sume\u0301.txt", u"Café résumé.txt"},
      {u"A\u030Angstro\u0308m", u"Ångström"},
      {u"n\u0303", u"ñ"},
      // Marks in either order compose alike: they are put in canonical order.
      {u"a\u0323\u0302", u"\u1EAD"},
      {u"a\u0302\u0323", u"\u1EAD"},
      // Conjoining jamo become syllables.
      {u"\u1112\u1161\u11AB\u1100\u1173\u11AF", u"한글"},
      {u"\u1100\u1161\u11A8", u"각"},
      {u"가\u11A8", u"각"},
      // Singletons: the Ångström and ohm signs are letters.
      {u"\u212B\u2126", u"\u00C5\u03A9"},
      // Composition exclusions decompose and stay so: names grow.
      {u"\u0958", u"\u0915\u093C"},
      {u"\uFB2C", u"\u05E9\u05BC\u05C1"},
  };
  for (const Case& c : cases) Check(c);
}

// CJK compatibility ideographs are characters people chose (人名用 variants):
// they stay, and a mark after one is composed as if nothing came before it.
TEST_F(NormalizerTest, KeepsCompatibilityIdeographs) {
  const Case cases[] = {
      {u"\uFA19\uF900\uFA30\uFAD9", u"\uFA19\uF900\uFA30\uFAD9"},
      {u"\xD87E\xDC00\xD87E\xDE1D", u"\xD87E\xDC00\xD87E\xDE1D"},  // U+2F800, U+2FA1D
      {u"\uFA19\u0301", u"\uFA19\u0301"},
      {u"e\uFA19\u0301", u"e\uFA19\u0301"},
      {u"\uFA19\u0301\u0316", u"\uFA19\u0316\u0301"},
      {u"\xD87E\xDC00\u0301\u0316e\u0301", u"\xD87E\xDC00\u0316\u0301é"},
      {u"神\uFA19か\u3099", u"神\uFA19が"},
  };
  for (const Case& c : cases) Check(c);
}

// Characters above U+FFFF are surrogate pairs in a name: emoji beside
// decomposed text, and letters and marks of their own that compose or
// decompose.
TEST_F(NormalizerTest, ComposesAroundAndWithinCharactersAboveFfff) {
  const Case cases[] = {
      {u"か\u3099\U0001F4C4.txt", u"が\U0001F4C4.txt"},
      {u"e\u0301\U0001F600", u"é\U0001F600"},
      {u"\U0001F600e\u0301", u"\U0001F600é"},
      {u"\U0001F4C4か\u3099\U0001F4C4", u"\U0001F4C4が\U0001F4C4"},
      // A composition exclusion: the half note decomposes, and stays so.
      {u"\U0001D15E", u"\U0001D157\U0001D165"},
      // A mark above U+FFFF is put in canonical order, and é composes past it.
      {u"e\u0301\U0001D165", u"é\U0001D165"},
      // Kaithi: a letter and a sign above U+FFFF compose into one.
      {u"\U00011099\U000110BA", u"\U0001109A"},
      // Beside a kept ideograph and an unpaired surrogate.
      {u"\U0002F800e\u0301\U0001F600", u"\U0002F800é\U0001F600"},
      {u"\xD800\U0001F600e\u0301", u"\xD800\U0001F600é"},
      {u"\U0001F600", u"\U0001F600"},
  };
  for (const Case& c : cases) Check(c);
}

TEST_F(NormalizerTest, NamesInNfcAndUnpairedSurrogatesStay) {
  const Case cases[] = {
      {u"がいど.txt", u"がいど.txt"},
      {u"Café", u"Café"},
      {u"한글", u"한글"},
      {u"\xD83D\xDE00 \u3099", u"\xD83D\xDE00 \u3099"},  // a mark after a space stays
      {u"\xDC81\u0301", u"\xDC81\u0301"},                // an undecodable byte, then a mark
      {u"e\u0301\xDC81"
       u"e\u0301\xD800",
       u"é\xDC81"
       u"é\xD800"},
      {u"", u""},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace hankaku
