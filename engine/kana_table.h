// Half-width katakana and Japanese punctuation (U+FF61..U+FF9F) and their
// full-width forms, as the JIS tables pair them, and the kana that join a
// following voiced or semi-voiced sound mark into one precomposed kana.
#pragma once

#include <string_view>

namespace hankaku {

inline constexpr char16_t kFirstHalfWidthKana = u'\uFF61';
inline constexpr char16_t kLastHalfWidthKana = u'\uFF9F';
inline constexpr char16_t kHalfWidthVoicedMark = u'\uFF9E';      // ﾞ
inline constexpr char16_t kHalfWidthSemiVoicedMark = u'\uFF9F';  // ﾟ

// The full-width form of each unit of U+FF61..U+FF9F, in order. The two
// sound marks at the end become the spacing marks ゛ and ゜: they are what a
// mark becomes when it follows nothing it can join.
inline constexpr std::u16string_view kFullWidthKana =
    u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテト"
    u"ナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
static_assert(kFullWidthKana.size() == kLastHalfWidthKana - kFirstHalfWidthKana + 1);

// Pairs of a kana and its voiced form: hiragana, then katakana, including the
// iteration marks and the voiced forms of ウ, ワ, ヰ, ヱ and ヲ.
inline constexpr std::u16string_view kVoicedPairs =
    u"かがきぎくぐけげこごさざしじすずせぜそぞただちぢつづてでとど"
    u"はばひびふぶへべほぼうゔゝゞ"
    u"カガキギクグケゲコゴサザシジスズセゼソゾタダチヂツヅテデトド"
    u"ハバヒビフブヘベホボウヴワヷヰヸヱヹヲヺヽヾ";

// Pairs of a kana and its semi-voiced form.
inline constexpr std::u16string_view kSemiVoicedPairs = u"はぱひぴふぷへぺほぽハパヒピフプヘペホポ";

// The kana that `base` and the sound mark `mark` (ﾞ or ﾟ) join into, or 0
// when there is none.
constexpr char16_t JoinedKana(char16_t base, char16_t mark) {
  const std::u16string_view pairs = mark == kHalfWidthVoicedMark ? kVoicedPairs : kSemiVoicedPairs;
  for (size_t i = 0; i < pairs.size(); i += 2) {
    if (pairs[i] == base) return pairs[i + 1];
  }
  return 0;
}

}  // namespace hankaku
