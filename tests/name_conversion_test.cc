#include "engine/name_conversion.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/convert_name.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

const NameConversion kKana({.kana = true});

struct Case {
  std::u16string name;
  std::u16string expected;
};

// Converts `name` and checks that the result says whether it changed, and that
// a second conversion changes nothing.
std::u16string Converted(const NameConversion& conversion, const std::u16string& name) {
  std::u16string out;
  const bool changed = conversion.Convert(name, out);
  if (!changed) out = name;
  EXPECT_EQ(changed, out != name) << Utf8(name);
  std::u16string again;
  EXPECT_FALSE(conversion.Convert(out, again)) << Utf8(name) << " -> " << Utf8(again);
  return out;
}

// Each unit of U+FF61..U+FF9F alone becomes one full-width unit: the
// punctuation and the sound marks in the CJK punctuation and kana blocks, the
// kana in the katakana block, in the same order as the half-width forms.
TEST(KanaConversionTest, EveryHalfWidthUnitAloneBecomesOneFullWidthUnit) {
  char16_t previous_kana = 0;
  for (char16_t unit = u'\uFF61'; unit <= u'\uFF9F'; ++unit) {
    const std::u16string out = Converted(kKana, std::u16string(1, unit));
    ASSERT_EQ(out.size(), 1u) << std::hex << unsigned{unit};
    const char16_t wide = out[0];
    EXPECT_TRUE(wide >= u'\u3000' && wide <= u'\u30FF') << std::hex << unsigned{unit};
    if (unit >= u'\uFF71' && unit <= u'\uFF9D') {  // ｱ..ﾝ, in gojūon order
      EXPECT_GT(wide, previous_kana) << std::hex << unsigned{unit};
      previous_kana = wide;
    }
  }
  const Case cases[] = {
      {u"｡｢｣､･", u"。「」、・"},
      {u"ｦｧｨｩｪｫｬｭｮｯｰ", u"ヲァィゥェォャュョッー"},
      {u"ｱｲｳｴｵ", u"アイウエオ"},
      {u"ﾅﾆﾇﾈﾉﾏﾐﾑﾒﾓ", u"ナニヌネノマミムメモ"},
      {u"ﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝ", u"ヤユヨラリルレロワン"},
      {u"ﾞﾟ", u"゛゜"},
  };
  for (const Case& c : cases) EXPECT_EQ(Converted(kKana, c.name), c.expected) << Utf8(c.name);
}

TEST(KanaConversionTest, SoundMarksJoinTheKanaBeforeThemOrStaySpacing) {
  const Case cases[] = {
      // Every half-width kana with a voiced form, then with ﾞ.
      {u"ｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞﾂﾞﾃﾞﾄﾞ", u"ガギグゲゴザジズゼゾダヂヅデド"},
      {u"ﾊﾞﾋﾞﾌﾞﾍﾞﾎﾞｳﾞﾜﾞｦﾞ", u"バビブベボヴヷヺ"},
      {u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", u"パピプペポ"},
      // Full-width kana, hiragana among them, join a half-width mark too.
      {u"カﾞウﾞヰﾞヱﾞヽﾞハﾟ", u"ガヴヸヹヾパ"},
      {u"かﾞうﾞゝﾞはﾟふﾟ", u"がゔゞぱぷ"},
      // Kana without that form, and everything that is no kana, keep the mark
      // as a spacing one.
      {u"ｱﾞﾝﾞｯﾞｰﾞｶﾟｳﾟﾜﾟ", u"ア゛ン゛ッ゛ー゛カ゜ウ゜ワ゜"},
      {u"ﾞｶ", u"゛カ"},
      {u"aﾞ漢ﾟ１ﾞ", u"a゛漢゜1゛"},
      {u"ガﾞパﾟ", u"ガ゛パ゜"},
      // A second mark finds the kana joined already.
      {u"ｶﾞﾞﾊﾟﾞﾊﾞﾟ", u"ガ゛パ゛バ゜"},
      // A combining voiced mark is not a half-width one: --kana leaves it.
      {u"ｶ\u3099", u"カ\u3099"},
      {u"\xD83D\xDE00ﾞ\xDC81ﾟ", u"\xD83D\xDE00゛\xDC81゜"},
  };
  for (const Case& c : cases) EXPECT_EQ(Converted(kKana, c.name), c.expected) << Utf8(c.name);
}

TEST(KanaConversionTest, MixedNamesAndNamesConvertedAlready) {
  const Case cases[] = {
      {u"ﾌｧｲﾙ ﾘｽﾄ.xlsx", u"ファイル リスト.xlsx"},
      {u"ＲＥＰＯＲＴ\u3000ﾃﾞｰﾀ（ｺﾋﾟｰ）．ｃｓｖ", u"REPORT データ（コピー）.csv"},
      {u"ｽｷｬﾝ｢ﾚｼｰﾄ｣2014", u"スキャン「レシート」2014"},
      {u"ファイル リスト.xlsx", u"ファイル リスト.xlsx"},
      {u"ガ゛パ゜", u"ガ゛パ゜"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(Converted(kKana, c.name), c.expected) << Utf8(c.name);
}

// Without steps a NameConversion is today's conversion exactly.
TEST(NameConversionTest, WithoutStepsItIsConvertName) {
  const NameConversion plain({});
  for (const std::u16string name :
       {u"ＡＢｶﾞ", u"ｍｅｍｏ（１）．ｔｘｔ", u"か\u3099", u"plain", u""}) {
    std::u16string expected = name;
    ConvertName(expected.data());
    EXPECT_EQ(Converted(plain, name), expected) << Utf8(name);
  }
}

}  // namespace
}  // namespace hankaku
