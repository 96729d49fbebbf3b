// The catalog built into the Windows programs, made by
// cmake/catalog_table.cmake from tests/data/catalog_cases.po, whose entries
// are the cases a .po file holds: each must give what msgfmt's catalog
// would give through gettext.
#include "cli/built_in_catalog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/po_catalog.h"

namespace hankaku {
namespace {

using std::string_view_literals::operator""sv;

constexpr auto kCases = SortedCatalog(std::to_array<CatalogEntry>({
#include "catalog_cases.inc"
}));

TEST(BuiltInCatalogTest, EachEntryGivesWhatGettextWould) {
  const struct {
    std::string_view english;
    const char* translated;  // null: the English is kept
  } cases[] = {
      {"folder", "フォルダー"},
      // Lines joined, each escape read, one at the end of a line kept to it.
      {"Usage: hankaku-cli [OPTION]... FOLDER\n  --dry-run\tchange nothing\\n",
       "使い方: hankaku-cli [オプション]... フォルダー\n  --dry-run\t何も変更しない\\n"},
      {"cannot read \"{1}\": C:\\", "「{1}」を読めません: C:\\"},
      {"right after the last msgstr; [brackets]", "直前の msgstr のすぐ後; [角かっこ]"},
      {"octal AB and C", "八進 AB と C"},
      {"a flag that is not fuzzy", "あいまいではないフラグ"},
      // A context keys its message as gettext's pgettext does.
      {"summary\004skipped", "飛ばした項目"},
      {"skipped", "飛ばした"},
      // A plural message by its singular, with its first form.
      {"one folder", "{1} 個のフォルダー"},
      {"{1} folders", nullptr},
      {"after an obsolete fuzzy entry", "廃止されたあいまいな項目の後"},
      {"ｶﾞ", "ガ"},
      {"Undo", "元に戻す"},
      // What msgfmt leaves out.
      {"", nullptr},
      {"a fuzzy entry", nullptr},
      {"fuzzy among other flags", nullptr},
      {"untranslated", nullptr},
      {"old", nullptr},
      // Near misses of an entry.
      {"Folder", nullptr},
      {"folder ", nullptr},
      {"fold", nullptr},
  };
  for (const auto& c : cases) {
    const char* found = Lookup(kCases, c.english);
    if (c.translated == nullptr) {
      EXPECT_EQ(found, nullptr) << c.english;
    } else {
      ASSERT_NE(found, nullptr) << c.english;
      EXPECT_EQ(std::string(found), c.translated) << c.english;
    }
  }
}

TEST(BuiltInCatalogTest, HoldsTheTranslatedEntriesAloneInByteOrder) {
  std::vector<std::string_view> keys;
  for (const CatalogEntry& entry : kCases) keys.push_back(entry.english);
  EXPECT_EQ(keys,
            (std::vector<std::string_view>{
                "Undo", "Usage: hankaku-cli [OPTION]... FOLDER\n  --dry-run\tchange nothing\\n",
                "a flag that is not fuzzy", "after an obsolete fuzzy entry",
                "cannot read \"{1}\": C:\\", "folder", "octal AB and C", "one folder",
                "right after the last msgstr; [brackets]", "skipped", "summary\004skipped", "ｶﾞ"}));
}

// The text of the .po file of cases.
std::string CasesText() {
#ifdef _WIN32
  const std::string root = "Z:";  // Wine's drive of the Linux root
#else
  const std::string root;
#endif
  std::ifstream in(root + HANKAKU_SOURCE_DIR "/tests/data/catalog_cases.po", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The reader the tests compare programs' messages with reads the cases as
// the build does, but for the message with a context, which it leaves out.
TEST(BuiltInCatalogTest, TheTestsReaderOfPoFilesAgrees) {
  const auto read = ReadPoCatalog(CasesText());
  ASSERT_TRUE(read.has_value());
  std::map<std::string, std::string> built;
  for (const CatalogEntry& entry : kCases) {
    if (entry.english.find('\004') == std::string_view::npos) {
      built.emplace(entry.english, entry.translated);
    }
  }
  EXPECT_EQ(*read, built);
}

// The entries the catalog tests judge po/ja.po by: the notes for translators,
// the fuzzy and obsolete ones, the untranslated, in their order.
TEST(PoCatalogTest, EachEntryKeepsItsNotesAndFlags) {
  const auto entries = ReadPoEntries(CasesText());
  ASSERT_TRUE(entries.has_value());
  std::map<std::string, const PoEntry*> by_english;
  for (const PoEntry& entry : *entries) {
    if (!entry.has_context) by_english[entry.msgid] = &entry;
  }
  ASSERT_FALSE(entries->empty());
  EXPECT_EQ(entries->front().msgid, "");  // the header first
  const struct {
    const char* english;
    std::vector<std::string> comments;
    bool fuzzy;
    bool obsolete;
    const char* translated;
  } cases[] = {
      {"folder",
       {"A comment for translators, and where the text is used."},
       false,
       false,
       "フォルダー"},
      {"a fuzzy entry", {}, true, false, "あいまい"},
      {"a flag that is not fuzzy", {}, false, false, "あいまいではないフラグ"},
      {"untranslated", {}, false, false, ""},
      {"old", {}, true, true, "古い"},
      {"after an obsolete fuzzy entry", {}, false, false, "廃止されたあいまいな項目の後"},
      {"one folder", {}, false, false, "{1} 個のフォルダー"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.english);
    const auto found = by_english.find(c.english);
    ASSERT_NE(found, by_english.end());
    EXPECT_EQ(found->second->comments, c.comments);
    EXPECT_EQ(found->second->fuzzy, c.fuzzy);
    EXPECT_EQ(found->second->obsolete, c.obsolete);
    EXPECT_EQ(found->second->msgstr, c.translated);
  }
}

TEST(PoCatalogTest, FilledPutsEachValueInItsPlaceOnce) {
  const struct {
    const char* text;
    std::initializer_list<std::string_view> values;
    const char* expected;
  } cases[] = {
      {"'{1}': {2}", {"a", "b"}, "'a': b"},
      {"{2} before {1}", {"a", "b"}, "b before a"},
      {"{1} holds {2}", {"{2}", "x"}, "{2} holds x"},
      {"{3} {0} {x} {", {"a", "b"}, "{3} {0} {x} {"},
  };
  for (const auto& c : cases) EXPECT_EQ(Filled(c.text, c.values), c.expected) << c.text;
}

TEST(PoCatalogTest, AFileItCannotReadIsRefused) {
  for (const char* po : {"msgid \"a\\q\"\nmsgstr \"b\"\n", "msgid \"a\nmsgstr \"b\"\n", "\"a\"\n",
                         "msgtxt \"a\"\n", "msgid \"a\\\"\nmsgstr \"b\"\n"}) {
    EXPECT_EQ(ReadPoCatalog(po), std::nullopt) << po;
  }
}

}  // namespace
}  // namespace hankaku
