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
  EXPECT_EQ(help.out, std::string(kUsageLine) + kHelp);
  EXPECT_EQ(help.err, "");
  // The source holds such characters, so the comparison shows their bytes.
  EXPECT_NE(std::string_view(kHelp).find("ｶﾞｲﾄﾞ"), std::string_view::npos);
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

}  // namespace
}  // namespace hankaku
