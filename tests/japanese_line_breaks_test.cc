// The break points put into the Japanese manual page before it is
// installed, where Japanese typesetting allows a line to break.
#include "packaging/japanese_line_breaks.h"

#include <gtest/gtest.h>

namespace hankaku {
namespace {

TEST(JapaneseLineBreaksTest, BreaksWhereJapaneseAllowsAndNowhereElse) {
  const struct {
    const char* page;
    const char* expected;
  } cases[] = {
      {"変換します", "変\\:換\\:し\\:ま\\:す"},
      // Kinsoku: no line begins with closing punctuation, a small kana or
      // the prolonged mark, and none ends with an opening bracket.
      {"フォルダー、「元」。", "フォ\\:ル\\:ダー、\\:「元」。"},
      {"ジャーナル", "ジャー\\:ナ\\:ル"},
      // Punctuation lets a break follow, whatever follows it; an opening
      // bracket lets one come before it.
      {"U+202A、U+2066", "U+202A、\\:U+2066"},
      {"SIGINT（Ctrl+C）", "SIGINT\\:（Ctrl+C）"},
      // English words, spaces and escapes are left alone.
      {"hankaku-cli は \\fBfind\\fR と", "hankaku-cli は \\fBfind\\fR と"},
      {"全角のＲＥＰＯＲＴ", "全\\:角\\:の\\:Ｒ\\:Ｅ\\:Ｐ\\:Ｏ\\:Ｒ\\:Ｔ"},
      // Half-width katakana is Japanese too, its sound marks kept to their
      // kana; a character outside the BMP is not split.
      {"ｶﾀﾛｸﾞ", "ｶ\\:ﾀ\\:ﾛ\\:ｸﾞ"},
      {"é😀", "é😀"},
      // Macro lines break in their arguments; headings and comments do not.
      {".B 変換", ".B 変\\:換"},
      {".SH 終了ステータス\n.\\\" 日本語\n.TH A 1 x \"ユーザーコマンド\"",
       ".SH 終了ステータス\n.\\\" 日本語\n.TH A 1 x \"ユーザーコマンド\""},
      // Lines of text join without the space of their line end between two
      // Japanese characters and after a clause's punctuation.
      {"変換\nします", "変\\:換\\c\nし\\:ま\\:す"},
      {"です。\n4,095", "で\\:す。\\c\n4,095"},
      {"です。\n\\fIフォルダー\\fR", "で\\:す。\\c\n\\fIフォ\\:ル\\:ダー\\fR"},
      // but keep it before and after an English word, and beside a macro.
      {"使う\nfind", "使\\:う\nfind"},
      {"find\n使う", "find\n使\\:う"},
      {"です。\n.B 変換", "で\\:す。\n.B 変\\:換"},
      {"です。\n\n変換", "で\\:す。\n\n変\\:換"},
      // The last line end is kept, or its absence.
      {"元\n", "元\n"},
      {"元", "元"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithJapaneseLineBreaks(c.page), std::optional<std::string>(c.expected)) << c.page;
  }
}

TEST(JapaneseLineBreaksTest, APageThatIsNotUtf8IsRefused) {
  for (const char* page : {"\x82\xa0", "元\xe5\x85", "\xff", "a\xc3"}) {
    EXPECT_EQ(WithJapaneseLineBreaks(page), std::nullopt) << page;
  }
}

}  // namespace
}  // namespace hankaku
