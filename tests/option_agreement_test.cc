// The options of hankaku-cli are written in five places: --help, the manual
// page, the README's table, the Japanese read-me of the Windows zip and the
// bash completion. Each must name the same options as the manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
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

// The tags of the .TP paragraphs in the manual page's OPTIONS section.
OptionSet ManPageOptions() {
  std::istringstream page(SourceFile("docs/hankaku-cli.1"));
  OptionSet options;
  bool in_options = false;
  bool tag_next = false;
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with(".SH")) in_options = line == ".SH OPTIONS";
    if (!in_options) continue;
    if (tag_next) options.merge(OptionsIn(Unescaped(line)));
    tag_next = line == ".TP";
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
  const std::vector<std::string> page = SplitLines(SourceFile("docs/hankaku-cli.1"));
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

}  // namespace
}  // namespace hankaku
