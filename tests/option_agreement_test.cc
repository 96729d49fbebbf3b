// The options of hankaku-cli are written in six places: --help, the manual
// pages in English and Japanese, the README's table, the Japanese read-me of
// the Windows zip and the bash completion. Each must name the same options
// as the English manual page, and the Japanese page must have its sections.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_options.h"
#include "tests/cli_process.h"
#include "tests/temp_tree.h"

namespace hankaku {
namespace {

using OptionSet = std::set<std::string>;

std::string SourceFile(const std::string& relative) {
  std::ifstream in(std::string(HANKAKU_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsOptionChar(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '-'; }

// "--dry-run", "-j": the words of `text` that are options, each after a
// space, a comma, a bracket or a backquote; "--" alone is not one.
OptionSet OptionsIn(std::string_view text) {
  OptionSet options;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '-' ||
        (at > 0 && std::string_view(" \t,[`(").find(text[at - 1]) == std::string_view::npos)) {
      continue;
    }
    size_t end = at + 1;
    if (end < text.size() && text[end] == '-') ++end;
    if (end == text.size() || !isalnum(static_cast<unsigned char>(text[end]))) continue;
    while (end < text.size() && IsOptionChar(text[end])) ++end;
    options.emplace(text.substr(at, end - at));
    at = end;
  }
  return options;
}

// A line of the manual page as it reads: "\-" a hyphen, font changes dropped.
std::string Unescaped(const std::string& line) {
  std::string text;
  for (size_t at = 0; at < line.size(); ++at) {
    if (line[at] == '\\' && at + 1 < line.size() && line[at + 1] == '-') {
      text += '-';
      ++at;
    } else if (line.compare(at, 2, "\\f") == 0 && at + 2 < line.size()) {
      at += 2;
    } else {
      text += line[at];
    }
  }
  return text;
}

std::string Joined(const OptionSet& options) {
  std::string text;
  for (const std::string& option : options) text += option + " ";
  return text;
}

// The option list of --help: each line that starts with two spaces and a
// hyphen, up to the two spaces before its description.
OptionSet HelpOptions() {
  const CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  OptionSet options;
  for (const std::string& line : SplitLines(help.out)) {
    if (!line.starts_with("  -")) continue;
    options.merge(OptionsIn(line.substr(0, line.find("  ", 2))));
  }
  return options;
}

constexpr char kEnglishPage[] = "docs/hankaku-cli.1";
constexpr char kJapanesePage[] = "docs/ja/hankaku-cli.1";

// The sections of a manual page in their order, each with the tags of its
// .TP paragraphs as they read.
using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;

Sections ManPageSections(const std::string& relative) {
  std::istringstream page(SourceFile(relative));
  Sections sections;
  bool tag_next = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH ")) {
      sections.emplace_back(line.substr(4), std::vector<std::string>{});
    } else if (tag_next && !sections.empty()) {
      sections.back().second.push_back(Unescaped(line));
    }
    tag_next = line == ".TP";
  }
  return sections;
}

// The tags of the .TP paragraphs in a manual page's section of options.
OptionSet ManPageOptions(const std::string& relative = kEnglishPage,
                         const std::string& heading = "OPTIONS") {
  OptionSet options;
  for (const auto& [section, tags] : ManPageSections(relative)) {
    if (section != heading) continue;
    for (const std::string& tag : tags) options.merge(OptionsIn(tag));
  }
  return options;
}

// The first cells of the option table in the README's hankaku-cli section.
OptionSet ReadmeOptions() {
  std::istringstream readme(SourceFile("README.md"));
  OptionSet options;
  bool in_section = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("## ")) in_section = line == "## hankaku-cli";
    if (in_section && line.starts_with("| `")) {
      options.merge(OptionsIn(line.substr(0, line.find(" |", 2))));
    }
  }
  return options;
}

// The Japanese read-me lists each option on a line of its own, indented by
// two spaces, its description beneath it.
OptionSet JapaneseReadmeOptions() {
  std::istringstream readme(SourceFile("docs/README-ja.txt"));
  OptionSet options;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("  -")) options.merge(OptionsIn(line));
  }
  return options;
}

// `text` as one word of a shell command.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What the bash completion offers for the words on its command line, the
// last being the one completed, run in `folder`.
std::vector<std::string> Completions(const std::vector<std::string>& words,
                                     const std::string& folder = ".") {
  std::string script = "cd " + Quoted(folder) + " && source " +
                       Quoted(HANKAKU_SOURCE_DIR "/cli/hankaku-cli.bash") + " && COMP_WORDS=(";
  for (const std::string& word : words) script += Quoted(word) + " ";
  script += ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
            " && _hankaku_cli && printf '%s\\n' \"${COMPREPLY[@]}\"";
  FILE* pipe = popen(("bash -c " + Quoted(script)).c_str(), "r");
  std::string out;
  char buffer[256];
  while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(pipe == nullptr ? -1 : pclose(pipe), 0) << script;
  std::vector<std::string> offered;
  for (std::string& line : SplitLines(out)) {
    if (!line.empty()) offered.push_back(std::move(line));  // printf's line for no words
  }
  return offered;
}

TEST(OptionAgreementTest, EveryPlaceNamesTheOptionsOfTheManualPage) {
  const OptionSet manual = ManPageOptions();
  // The parsers read something: the options every version has are there.
  for (const char* option : {"--dry-run", "--quiet", "--help", "--version"}) {
    EXPECT_TRUE(manual.contains(option)) << option << " in " << Joined(manual);
  }
  const std::vector<std::string> offered = Completions({"hankaku-cli", "-"});
  const struct {
    const char* place;
    OptionSet options;
  } places[] = {
      {"hankaku-cli --help", HelpOptions()},
      {"README.md, the hankaku-cli table", ReadmeOptions()},
      {"docs/README-ja.txt", JapaneseReadmeOptions()},
      {"docs/ja/hankaku-cli.1", ManPageOptions(kJapanesePage, "オプション")},
      {"cli/hankaku-cli.bash", OptionSet(offered.begin(), offered.end())},
  };
  for (const auto& [place, options] : places) {
    EXPECT_EQ(Joined(options), Joined(manual))
        << place << " and docs/hankaku-cli.1 name different options";
  }
}

// --help prints its source as it is, every character beyond ASCII among it
// (the katakana and marks of --kana and --nfc), to a pipe as UTF-8.
TEST(HelpTextTest, HelpPrintsItsSourceExactly) {
  const CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, UsageText() + HelpText());
  EXPECT_EQ(help.err, "");
  // The source holds such characters, so the comparison shows their bytes.
  EXPECT_NE(HelpText().find("ｶﾞｲﾄﾞ"), std::string_view::npos);
  // A POSIX system stops a run on signals.
  EXPECT_NE(help.out.find("SIGINT (Ctrl+C), SIGTERM and SIGHUP stop the run"), std::string::npos);
}

TEST(CompletionTest, OffersOptionsThenFoldersAndOnlyFoldersAfterTheEndOfOptions) {
  TempTree tree;
  tree.Folder("data files");
  tree.Folder("-dashed");
  tree.File("notes.txt");
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> expected;
  } cases[] = {
      {{"hankaku-cli", "--d"}, {"--dry-run"}},
      {{"hankaku-cli", "--quiet", "--v"}, {"--version"}},
      // Folders only, a name with a space as one word; no files.
      {{"hankaku-cli", "--dry-run", ""}, {"-dashed", "data files"}},
      {{"hankaku-cli", "d"}, {"data files"}},
      // After "--" a word that starts with a hyphen is a folder.
      {{"hankaku-cli", "--", "-"}, {"-dashed"}},
      // The number of threads is no folder; the word after it is one again.
      {{"hankaku-cli", "-j", ""}, {}},
      {{"hankaku-cli", "--jobs", "d"}, {}},
      {{"hankaku-cli", "--jobs", "2", "d"}, {"data files"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> offered = Completions(c.words, tree.root());
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, c.expected) << "completing '" << c.words.back() << "'";
  }
}

// The manual page says which release it documents and when that came out,
// as NEWS gives it, and where bugs go, as the .deb's Homepage does; its
// sections come in the order of man-pages(7).
TEST(ManualPageTest, HeaderSectionsAndAddressAgreeWithTheBuildAndNews) {
  const std::vector<std::string> page = SplitLines(SourceFile(kEnglishPage));
  ASSERT_FALSE(page.empty());
  const std::string release = "* hankaku " HANKAKU_PROJECT_VERSION " (";
  std::string date = "(no entry in NEWS)";
  for (const std::string& line : SplitLines(SourceFile("NEWS"))) {
    if (line.starts_with(release) && line.ends_with(")")) {
      date = line.substr(release.size(), line.size() - release.size() - 1);
    }
  }
  EXPECT_EQ(page[0], ".TH HANKAKU-CLI 1 " + date +
                         " \"hankaku " HANKAKU_PROJECT_VERSION "\" \"User Commands\"");

  const std::vector<std::string> order = {
      "NAME",         "SYNOPSIS",       "CONFIGURATION", "DESCRIPTION", "OPTIONS",    "EXIT STATUS",
      "RETURN VALUE", "ERRORS",         "ENVIRONMENT",   "FILES",       "ATTRIBUTES", "VERSIONS",
      "STANDARDS",    "HISTORY",        "NOTES",         "CAVEATS",     "BUGS",       "EXAMPLES",
      "AUTHORS",      "REPORTING BUGS", "COPYRIGHT",     "SEE ALSO"};
  std::vector<std::string> sections;
  std::string reporting_bugs;
  for (const std::string& line : page) {
    if (line.starts_with(".SH ")) {
      sections.push_back(line.substr(4));
    } else if (!sections.empty() && sections.back() == "REPORTING BUGS") {
      reporting_bugs += line + "\n";
    }
  }
  size_t next = 0;
  for (const std::string& section : sections) {
    const auto at = std::find(order.begin() + next, order.end(), section);
    EXPECT_NE(at, order.end()) << section << " is out of man-pages(7) order, or unknown";
    if (at != order.end()) next = at - order.begin() + 1;
  }
  for (const char* needed : {"ENVIRONMENT", "EXIT STATUS", "FILES", "REPORTING BUGS"}) {
    EXPECT_NE(std::find(sections.begin(), sections.end(), needed), sections.end()) << needed;
  }
  EXPECT_NE(reporting_bugs.find(".UR " HANKAKU_HOMEPAGE "\n"), std::string::npos) << reporting_bugs;
}

// The Japanese manual page is the English one translated: the same header
// but for the name of its section of the manual, the same sections in the
// same order under their names in the Japanese manual pages, and the same
// tags (the exit statuses by their numbers), so that a paragraph added to
// one and not the other shows here.
TEST(ManualPageTest, TheJapanesePageHasTheSectionsAndTagsOfTheEnglishOne) {
  const std::map<std::string, std::string> english_of = {{"名前", "NAME"},
                                                         {"書式", "SYNOPSIS"},
                                                         {"設定", "CONFIGURATION"},
                                                         {"説明", "DESCRIPTION"},
                                                         {"オプション", "OPTIONS"},
                                                         {"終了ステータス", "EXIT STATUS"},
                                                         {"返り値", "RETURN VALUE"},
                                                         {"エラー", "ERRORS"},
                                                         {"環境変数", "ENVIRONMENT"},
                                                         {"ファイル", "FILES"},
                                                         {"属性", "ATTRIBUTES"},
                                                         {"バージョン", "VERSIONS"},
                                                         {"準拠", "STANDARDS"},
                                                         {"履歴", "HISTORY"},
                                                         {"注意", "NOTES"},
                                                         {"警告", "CAVEATS"},
                                                         {"バグ", "BUGS"},
                                                         {"例", "EXAMPLES"},
                                                         {"著者", "AUTHORS"},
                                                         {"バグの報告", "REPORTING BUGS"},
                                                         {"著作権", "COPYRIGHT"},
                                                         {"関連項目", "SEE ALSO"}};
  const Sections english = ManPageSections(kEnglishPage);
  const Sections japanese = ManPageSections(kJapanesePage);
  ASSERT_FALSE(english.empty());
  std::vector<std::string> english_headings;
  std::vector<std::string> japanese_headings;
  for (const auto& [heading, tags] : english) english_headings.push_back(heading);
  for (const auto& [heading, tags] : japanese) {
    const auto found = english_of.find(heading);
    japanese_headings.push_back(found != english_of.end() ? found->second : "unknown: " + heading);
  }
  ASSERT_EQ(japanese_headings, english_headings);

  for (size_t i = 0; i < english.size(); ++i) {
    const auto& [heading, english_tags] = english[i];
    std::vector<std::string> japanese_tags = japanese[i].second;
    if (heading == "OPTIONS") continue;  // compared as options, above
    if (heading == "EXIT STATUS") {
      std::vector<std::string> numbers;
      for (const std::string& tag : english_tags) numbers.push_back(tag.substr(0, tag.find(' ')));
      for (std::string& tag : japanese_tags) tag = tag.substr(0, tag.find(' '));
      EXPECT_EQ(japanese_tags, numbers) << heading;
    } else {
      EXPECT_EQ(japanese_tags, english_tags) << heading;
    }
  }

  const std::vector<std::string> english_lines = SplitLines(SourceFile(kEnglishPage));
  const std::vector<std::string> japanese_lines = SplitLines(SourceFile(kJapanesePage));
  ASSERT_FALSE(japanese_lines.empty());
  std::string header = english_lines[0];
  header.replace(header.rfind("\"User Commands\""), std::string::npos, "\"ユーザーコマンド\"");
  EXPECT_EQ(japanese_lines[0], header);
  const std::string page = SourceFile(kJapanesePage);
  EXPECT_NE(page.find(".UR " HANKAKU_HOMEPAGE "\n"), std::string::npos);
}

// The columns `line` takes on a terminal: two for each wide or full-width
// character, as wcwidth counts them, one for the others.
size_t Columns(const std::string& line) {
  size_t columns = 0;
  for (size_t at = 0; at < line.size();) {
    const auto lead = static_cast<unsigned char>(line[at]);
    const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length && at + i < line.size(); ++i) c = c << 6 | (line[at + i] & 0x3F);
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                      (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                      (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1FAFF);
    columns += wide ? 2 : 1;
    at += length;
  }
  return columns;
}

std::string Output(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  while (pipe != nullptr && fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(pipe == nullptr ? -1 : pclose(pipe), 0) << command;
  return out;
}

// man renders each page as installed without a warning, and within an
// 80-column terminal: groff breaks Japanese lines only where the build put
// break points.
TEST(ManualPageTest, EachPageAsInstalledRendersInEightyColumnsWithoutAWarning) {
  for (const std::string page : {HANKAKU_SOURCE_DIR "/docs/hankaku-cli.1", HANKAKU_JAPANESE_PAGE}) {
    const std::string man = "MANWIDTH=80 man --warnings -E UTF-8 -l " + Quoted(page);
    EXPECT_EQ(Output(man + " 2>&1 >/dev/null"), "") << page;
    const std::vector<std::string> lines = SplitLines(Output(man + " 2>/dev/null"));
    EXPECT_GT(lines.size(), 100u) << page;
    for (const std::string& line : lines) EXPECT_LE(Columns(line), 80u) << page << ": " << line;
  }
}

}  // namespace
}  // namespace hankaku
