// The engine's own tables checked against Unicode's data as ICU has it: the
// kana table against the compatibility mappings, the sound-mark joins against
// canonical composition, and the units that skip the normaliser against the
// quick check.
#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <string>

#include "engine/kana_table.h"
#include "engine/name_conversion.h"

namespace hankaku {
namespace {

const icu::Normalizer2& Instance(const icu::Normalizer2* (*get)(UErrorCode&)) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = get(status);
  EXPECT_TRUE(U_SUCCESS(status));
  return *normalizer;
}

// ｡..ﾝ map as NFKC maps them; the two sound marks, which NFKC makes combining
// marks, become the spacing ones.
TEST(IcuTablesTest, HalfWidthKanaBecomeTheirCompatibilityForms) {
  const icu::Normalizer2& nfkc = Instance(icu::Normalizer2::getNFKCInstance);
  for (char16_t unit = kFirstHalfWidthKana; unit < kHalfWidthVoicedMark; ++unit) {
    icu::UnicodeString mapped;
    ASSERT_TRUE(nfkc.getDecomposition(unit, mapped)) << std::hex << unsigned{unit};
    ASSERT_EQ(mapped.length(), 1);
    EXPECT_EQ(kFullWidthKana[unit - kFirstHalfWidthKana], mapped[0]) << std::hex << unsigned{unit};
  }
  EXPECT_EQ(kFullWidthKana[kHalfWidthVoicedMark - kFirstHalfWidthKana], u'\u309B');
  EXPECT_EQ(kFullWidthKana[kHalfWidthSemiVoicedMark - kFirstHalfWidthKana], u'\u309C');
}

// A kana joins ﾞ or ﾟ exactly when Unicode composes it with the combining
// voiced or semi-voiced mark, and into the same kana.
TEST(IcuTablesTest, SoundMarksJoinAsCanonicalCompositionDoes) {
  const icu::Normalizer2& nfc = Instance(icu::Normalizer2::getNFCInstance);
  int joins = 0;
  for (char16_t base = u'\u3040'; base <= u'\u30FF'; ++base) {
    for (const auto& [mark, combining] :
         {std::pair{kHalfWidthVoicedMark, 0x3099}, std::pair{kHalfWidthSemiVoicedMark, 0x309A}}) {
      const UChar32 composed = nfc.composePair(base, combining);
      EXPECT_EQ(JoinedKana(base, mark), composed < 0 ? 0 : composed) << std::hex << unsigned{base};
      joins += composed >= 0;
    }
  }
  EXPECT_EQ(joins, static_cast<int>(kVoicedPairs.size() + kSemiVoicedPairs.size()) / 2);
}

// A unit that skips the normaliser must be one that NFC never changes and
// never composes with what precedes it.
TEST(IcuTablesTest, UnitsThatSkipTheNormaliserAreInert) {
  const icu::Normalizer2& nfc = Instance(icu::Normalizer2::getNFCInstance);
  int skipped = 0;
  for (char32_t unit = 1; unit <= 0xFFFF; ++unit) {
    if ((unit >= 0xD800 && unit <= 0xDFFF) || MayCompose(static_cast<char16_t>(unit))) continue;
    ++skipped;
    if (unit >= 0xF900 && unit <= 0xFAFF) continue;  // kept as they are
    UErrorCode status = U_ZERO_ERROR;
    EXPECT_EQ(nfc.quickCheck(icu::UnicodeString(static_cast<UChar32>(unit)), status), UNORM_YES)
        << std::hex << unsigned{unit};
    EXPECT_EQ(nfc.getCombiningClass(unit), 0) << std::hex << unsigned{unit};
  }
  EXPECT_GT(skipped, 0x9FFF - 0x3000);  // kana and ideographs among them
}

}  // namespace
}  // namespace hankaku
