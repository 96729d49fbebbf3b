// hankaku-cli in the user's language: the catalog against the sources, and
// the messages of real runs, in Japanese and in English as gettext's rules
// choose, against the catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/po_catalog.h"
#include "tests/temp_tree.h"
#include "tests/test_locales.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

const std::string kSource = HANKAKU_SOURCE_DIR;

// The entries of the .po or .pot file at `path`, beneath the sources; none,
// with a failure, when it cannot be read.
std::vector<PoEntry> ReadPoFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::optional<std::vector<PoEntry>> entries = ReadPoEntries(text.str());
  EXPECT_TRUE(in && entries) << "cannot read " << path;
  return entries.value_or(std::vector<PoEntry>{});
}

std::vector<PoEntry> Messages(const std::vector<PoEntry>& entries) {
  std::vector<PoEntry> messages;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(messages),
               [](const PoEntry& entry) { return !entry.msgid.empty(); });
  return messages;
}

std::set<std::string> EnglishOf(const std::vector<PoEntry>& entries) {
  std::set<std::string> english;
  for (const PoEntry& entry : entries) english.insert(entry.msgid);
  return english;
}

std::string Listed(const std::set<std::string>& texts) {
  std::string listed;
  for (const std::string& text : texts) listed += "\n  \"" + text + "\"";
  return listed;
}

// What is in `a` and not in `b`.
std::set<std::string> Beyond(const std::set<std::string>& a, const std::set<std::string>& b) {
  std::set<std::string> beyond;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(),
                      std::inserter(beyond, beyond.begin()));
  return beyond;
}

// The placeholders of a text, {1} to {9}, each as often as it occurs.
std::multiset<std::string> Placeholders(const std::string& text) {
  std::multiset<std::string> found;
  for (size_t at = 0; at + 2 < text.size(); ++at) {
    if (text[at] == '{' && text[at + 1] >= '1' && text[at + 1] <= '9' && text[at + 2] == '}') {
      found.insert(text.substr(at, 3));
    }
  }
  return found;
}

// The options a text names: "-x", "--dry-run", each after anything but a
// letter or digit ("UTF-8" and "run-N" name none; "--" alone is none).
std::set<std::string> OptionWords(const std::string& text) {
  std::set<std::string> words;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '-' ||
        (at > 0 && (isalnum(static_cast<unsigned char>(text[at - 1])) || text[at - 1] == '-'))) {
      continue;
    }
    size_t end = at + (text.compare(at, 2, "--") == 0 ? 2 : 1);
    if (end == text.size() || !isalnum(static_cast<unsigned char>(text[end]))) continue;
    while (end < text.size() &&
           (isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) {
      ++end;
    }
    words.insert(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// Whether `text` holds Japanese writing: kana or kanji (U+3000..U+9FFF,
// whose UTF-8 starts with E3..E9), not merely the full-width forms of names
// (U+FF01.., from EF on).
bool HoldsJapanese(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) >= 0xE3 && static_cast<unsigned char>(c) <= 0xE9;
  });
}

// The template made from the sources as they are is the one kept in po/,
// and po/ja.po translates each of its messages, and only those: none left
// in English by accident, none fuzzy, none stale.
TEST(CatalogTest, TheTemplateIsTheSourcesAndJapaneseTranslatesAllOfIt) {
  const TempTree made;
  const std::string fresh = made.Path("hankaku.pot");
  ASSERT_EQ(std::system(("sh '" + kSource + "/po/update.sh' '" + fresh + "'").c_str()), 0);
  const std::vector<PoEntry> sources = Messages(ReadPoFile(fresh));
  const std::vector<PoEntry> kept = Messages(ReadPoFile(kSource + "/po/hankaku.pot"));
  // Hundreds of messages, the engine's reasons among them.
  EXPECT_GT(sources.size(), 100u);
  EXPECT_TRUE(EnglishOf(sources).contains("no such file or folder"));
  EXPECT_TRUE(EnglishOf(sources).contains("cannot read folder '{1}': {2}"));
  EXPECT_EQ(Listed(Beyond(EnglishOf(sources), EnglishOf(kept))), "")
      << "in the sources, not in po/hankaku.pot: run po/update.sh";
  EXPECT_EQ(Listed(Beyond(EnglishOf(kept), EnglishOf(sources))), "")
      << "in po/hankaku.pot, no longer in the sources: run po/update.sh";
  for (size_t i = 0; i < std::min(sources.size(), kept.size()); ++i) {
    if (sources[i].msgid != kept[i].msgid) continue;
    EXPECT_EQ(sources[i].comments, kept[i].comments)
        << "the notes for translators of \"" << sources[i].msgid << "\": run po/update.sh";
  }

  const std::vector<PoEntry> japanese_file = ReadPoFile(kSource + "/po/ja.po");
  ASSERT_FALSE(japanese_file.empty());
  EXPECT_NE(japanese_file[0].msgstr.find("Language: ja\n"), std::string::npos);
  EXPECT_NE(japanese_file[0].msgstr.find("charset=UTF-8\n"), std::string::npos);
  const std::vector<PoEntry> japanese = Messages(japanese_file);
  EXPECT_EQ(Listed(Beyond(EnglishOf(kept), EnglishOf(japanese))), "")
      << "not in po/ja.po: run po/update.sh and translate them";
  EXPECT_EQ(Listed(Beyond(EnglishOf(japanese), EnglishOf(kept))), "")
      << "in po/ja.po, not in po/hankaku.pot";
  for (const PoEntry& entry : japanese) {
    SCOPED_TRACE(entry.msgid);
    EXPECT_FALSE(entry.obsolete) << "a stale entry, which msgmerge keeps as #~";
    EXPECT_FALSE(entry.fuzzy) << "a guess of msgmerge's, not a translation";
    EXPECT_TRUE(HoldsJapanese(entry.msgstr)) << "not translated: \"" << entry.msgstr << "\"";
    EXPECT_EQ(Placeholders(entry.msgstr), Placeholders(entry.msgid)) << entry.msgstr;
    // An option is named as it is typed, in --help and in every message.
    EXPECT_EQ(OptionWords(entry.msgstr), OptionWords(entry.msgid)) << entry.msgstr;
  }
}

// The helpers the tests judge the catalog with.
TEST(CatalogTest, OptionWordsAndPlaceholdersAreFoundAsTheyAreTyped) {
  const struct {
    std::string text;
    std::set<std::string> options;
  } cases[] = {
      {"  -q, --quiet            do not print", {"-q", "--quiet"}},
      {"（-x、--kana、--no-journal）を --undo と", {"-x", "--kana", "--no-journal", "--undo"}},
      {"-0x is -0 -x, -qj4 is -q -j 4", {"-0x", "-0", "-x", "-qj4", "-q", "-j"}},
      {"UTF-8, run-N.damaged, hankaku-cli, 128 + the signal", {}},
      {"  --                     end the options", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(OptionWords(c.text), c.options) << c.text;
  EXPECT_EQ(Placeholders("'{1}' to '{2}': {3}{2}{"),
            (std::multiset<std::string>{"{1}", "{2}", "{2}", "{3}"}));
}

// The words of one language: the catalog's, or without one, English.
class Words {
 public:
  // Without a catalog, English.
  explicit Words(const std::map<std::string, std::string>* catalog) : catalog_(catalog) {}

  // The message `english`, translated, with its values put in.
  std::string operator()(const std::string& english,
                         std::initializer_list<std::string_view> values = {}) const {
    // at() throws for a text the catalog lacks: no test compares with a
    // text it made up.
    return Filled(catalog_ != nullptr ? catalog_->at(english) : english, values);
  }
  // An error line of hankaku-cli.
  std::string Line(const std::string& english,
                   std::initializer_list<std::string_view> values = {}) const {
    return "hankaku-cli: " + (*this)(english, values) + "\n";
  }
  // What follows a usage error's line.
  std::string UsageHint() const {
    return (*this)(UsageEnglish()) + (*this)("Try 'hankaku-cli --help' for more.\n");
  }

 private:
  // The usage line as the template gives it.
  static const std::string& UsageEnglish() {
    static const std::string usage = [] {
      for (const PoEntry& entry : ReadPoFile(kSource + "/po/hankaku.pot")) {
        if (entry.msgid.starts_with("Usage: ")) return entry.msgid;
      }
      return std::string("(no usage line in po/hankaku.pot)");
    }();
    return usage;
  }

  const std::map<std::string, std::string>* catalog_;
};

const std::map<std::string, std::string>& JapaneseCatalog() {
  static const std::map<std::string, std::string> catalog = [] {
    std::map<std::string, std::string> translations;
    for (const PoEntry& entry : ReadPoFile(kSource + "/po/ja.po")) {
      if (!entry.msgid.empty()) translations[entry.msgid] = entry.msgstr;
    }
    return translations;
  }();
  return catalog;
}

// The variables of the language, as gettext reads them, and the language
// they choose: LANGUAGE first, unless the locale of the messages is C;
// then LC_ALL, LC_MESSAGES and LANG, in that order.
struct LanguageCase {
  Environment environment;
  bool japanese;
};

const LanguageCase kLanguageCases[] = {
    {{{"LANG", "ja_JP.UTF-8"}}, true},
    {{{"LANGUAGE", "ja"}, {"LANG", "en_US.UTF-8"}}, true},
    {{{"LC_ALL", "ja_JP.UTF-8"}, {"LANG", "C"}}, true},
    {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, true},
    {{{"LANG", "C"}}, false},
    {{{"LANGUAGE", "ja"}, {"LANG", "C"}}, false},  // the C locale speaks English alone
    {{{"LC_ALL", "C"}, {"LANG", "ja_JP.UTF-8"}}, false},
    {{{"LC_ALL", "en_US.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, false},
    {{{"LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}}, false},
};

std::string Shown(const Environment& environment) {
  std::string shown;
  for (const auto& [name, value] : environment) shown += name + "=" + value.value_or("") + " ";
  return shown;
}

ChildSetup In(const Environment& environment) {
  ChildSetup setup;
  setup.environment = environment;
  setup.environment.emplace_back("LOCPATH", TestLocales());
  return setup;
}

// A failure of hankaku-cli on a tree of its own: what it is given ("@" for
// the tree's root) and what it says, in the words of the language.
struct FailureCase {
  const char* what;
  std::function<void(const TempTree&)> tree;
  std::vector<std::string> arguments;
  int status;
  std::string out;
  std::function<std::string(const Words&)> err;
  std::string out_path = {};  // a file for standard output instead of the captured one
};

const FailureCase kFailureCases[] = {
    {"a folder that is not there",
     [](const TempTree&) {},
     {"@/missing"},
     2,
     "",
     [](const Words& say) {
       return say.Line("cannot read folder '{1}': {2}",
                       {"R/missing", say("no such file or folder")});
     }},
    {"an unknown option",
     [](const TempTree&) {},
     {"--bogus", "@"},
     2,
     "",
     [](const Words& say) {
       return say.Line("unknown option '{1}'", {"--bogus"}) + say.UsageHint();
     }},
    {"a number of threads out of bounds",
     [](const TempTree&) {},
     {"-j", "0", "@"},
     2,
     "",
     [](const Words& say) {
       return say.Line("invalid number of jobs '{1}': give a whole number from 1 to {2}",
                       {"0", "1024"}) +
              say.UsageHint();
     }},
    {"a rename refused, and the summary of the run",
     [](const TempTree& tree) {
       for (const char* name : {"ＡＢ", "ｖ", "v"}) tree.File(name);
     },
     {"@"},
     1,
     "R/AB\n",
     [](const Words& say) {
       return say.Line("failed to rename '{1}' to '{2}': {3}",
                       {"R/ｖ", "R/v", say("already exists")}) +
              say.Line("{1}; undo: {2}",
                       {say("{1} renamed, {2} failed, {3} skipped", {"1", "1", "0"}),
                        "hankaku-cli --undo 'R'"});
     }},
    {"the same, foreseen by a dry run",
     [](const TempTree& tree) {
       for (const char* name : {"ＡＢ", "ｖ", "v"}) tree.File(name);
     },
     {"--dry-run", "@"},
     1,
     "R/AB\n",
     [](const Words& say) {
       return say.Line("would fail to rename '{1}' to '{2}': {3}",
                       {"R/ｖ", "R/v", say("already exists")}) +
              say.Line("{1} to rename, {2} would fail, {3} skipped", {"1", "1", "0"});
     }},
    // The system's words for its error are English, not question marks.
    {"standard output on a full disk",
     [](const TempTree& tree) { tree.File("ａ"); },
     {"@"},
     1,
     "",
     [](const Words& say) {
       return say.Line("write error: {1}", {"no space left on device"}) +
              say.Line("{1}; undo: {2}",
                       {say("{1} renamed, {2} failed, {3} skipped", {"1", "0", "0"}),
                        "hankaku-cli --undo 'R'"});
     },
     "/dev/full"},
    {"an undo with nothing to take back",
     [](const TempTree&) {},
     {"--undo", "@"},
     2,
     "",
     [](const Words& say) { return say.Line("no run on '{1}' is left to take back", {"R"}); }},
};

// Each failure in each language: the words the catalog gives, the same
// exit status and the same paths on standard output.
TEST(TranslatedRunTest, EachFailureSaysWhatTheCatalogSaysInTheLanguageChosen) {
  for (const LanguageCase& language : kLanguageCases) {
    const Words say(language.japanese ? &JapaneseCatalog() : nullptr);
    for (const FailureCase& c : kFailureCases) {
      SCOPED_TRACE(Shown(language.environment) + c.what);
      const TempTree tree;
      c.tree(tree);
      std::vector<std::string> arguments = c.arguments;
      for (std::string& argument : arguments) ReplaceAll(argument, "@", tree.root());
      ChildSetup setup = In(language.environment);
      setup.out_path = c.out_path;
      CliResult result = RunCli(arguments, RunAs::kCaller, setup);
      ReplaceAll(result.out, tree.root(), "R");
      ReplaceAll(result.err, tree.root(), "R");
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(result.out, c.out);
      EXPECT_EQ(result.err, c.err(say));
      EXPECT_EQ(HoldsJapanese(result.err), language.japanese) << result.err;
    }
  }
}

// What scripts read stays as it is in Japanese: the paths of -0, the JSON
// with its keys, its status values and its English reasons, the exit status.
TEST(TranslatedRunTest, WhatScriptsReadIsTheSameInEveryLanguage) {
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{"--json"}, {"-0"}, {"--json", "--dry-run"}}) {
    std::vector<CliResult> results;
    for (const char* lang : {"C", "ja_JP.UTF-8"}) {
      const TempTree tree;
      for (const char* name : {"ＡＢ", "ｖ", "v"}) tree.File(name);
      results.push_back(RunCliOn(tree, options, RunAs::kCaller, In({{"LANG", lang}})));
    }
    SCOPED_TRACE(options.front());
    EXPECT_EQ(results[1].status, results[0].status);
    EXPECT_EQ(results[1].out, results[0].out);
    EXPECT_FALSE(HoldsJapanese(results[1].out.substr(0, results[1].out.find("R/ＡＢ"))));
    EXPECT_NE(results[1].err, results[0].err);  // the people's part is translated
  }
  const TempTree tree;
  for (const char* name : {"ｖ", "v"}) tree.File(name);
  const CliResult json = RunCliOn(tree, {"--json"}, RunAs::kCaller, In({{"LANG", "ja_JP.UTF-8"}}));
  EXPECT_NE(json.out.find("\"status\":\"failed\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"reason\":\"already exists\""), std::string::npos) << json.out;
}

// The progress line on a terminal is in the language too.
TEST(TranslatedRunTest, TheProgressLineIsTranslated) {
  for (const LanguageCase& language : kLanguageCases) {
    SCOPED_TRACE(Shown(language.environment));
    const Words say(language.japanese ? &JapaneseCatalog() : nullptr);
    const TempTree tree;
    tree.File("ａ");
    // On one thread the scan's count is shown after each folder it lists.
    const CliResult terminal =
        RunOnTerminal({"--quiet", "--jobs=1", tree.root()}, In(language.environment));
    EXPECT_EQ(terminal.status, 0);
    EXPECT_NE(terminal.out.find("\x1b[K" + say("{1} items scanned", {"1"})), std::string::npos)
        << terminal.out;
    EXPECT_NE(terminal.out.find("\r\x1b[K" + say("{1} renamed, {2} failed", {"1", "0"})),
              std::string::npos)
        << terminal.out;
  }
}

// --help in Japanese is the catalog's help: every paragraph and option of
// it, the platform's among them, and the options named as in English.
TEST(TranslatedRunTest, HelpIsTheCatalogsHelp) {
  const CliResult english = RunCli({"--help"});
  const CliResult japanese = RunCli({"--help"}, RunAs::kCaller, In({{"LANG", "ja_JP.UTF-8"}}));
  EXPECT_EQ(japanese.status, 0);
  size_t parts = 0;
  for (const PoEntry& entry : Messages(ReadPoFile(kSource + "/po/ja.po"))) {
    // The help's texts are lines; a reason such as "failed" is a word of it.
    if (entry.msgid.find('\n') == std::string::npos ||
        english.out.find(entry.msgid) == std::string::npos) {
      continue;
    }
    ++parts;
    EXPECT_NE(japanese.out.find(entry.msgstr), std::string::npos) << entry.msgid;
  }
  EXPECT_GT(parts, 15u);  // the paragraphs and the options, not a word that happens to occur
  EXPECT_EQ(OptionWords(japanese.out), OptionWords(english.out));
}

}  // namespace
}  // namespace hankaku
