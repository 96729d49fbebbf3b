// The options of hankaku-cli are written in five places: --help, the manual
// page, the README's table, the Japanese read-me of the Windows zip and the
// bash completion. Each must name the same options as the manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// "--dry-run", "-j": the words of `text` that are options; "--" alone is not.
OptionSet OptionsIn(const std::string& text) {
  static const std::regex kOption(R"((^|[\s,\[`(])(--?[A-Za-z0-9][A-Za-z0-9-]*))");
  OptionSet options;
  for (std::sregex_iterator at(text.begin(), text.end(), kOption), end; at != end; ++at) {
    options.insert((*at)[2]);
  }
  return options;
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
    if (tag_next) {
      line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
      line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      options.merge(OptionsIn(line));
    }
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
  return "'" + std::regex_replace(text, std::regex("'"), "'\\''") + "'";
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
  };
  for (const auto& c : cases) {
    std::vector<std::string> offered = Completions(c.words, tree.root());
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, c.expected) << "completing '" << c.words.back() << "'";
  }
}

}  // namespace
}  // namespace hankaku
