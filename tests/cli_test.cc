// hankaku-cli end to end: the built binary on temporary folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/temp_tree.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

struct Result {
  int status;
  std::string out;
  std::string err;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Runs hankaku-cli with `arguments`, its output captured in files.
Result RunCli(const std::vector<std::string>& arguments) {
  TempTree capture;
  const std::string out = capture.Path("out");
  const std::string err = capture.Path("err");
  const pid_t child = fork();
  if (child == 0) {
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out_fd, STDOUT_FILENO);
    dup2(err_fd, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(HANKAKU_CLI)};
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(HANKAKU_CLI, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

class CliTest : public ::testing::Test {
 protected:
  // Runs on the tree's root, shown as "R" in the output.
  Result Run(std::vector<std::string> options = {}) {
    options.push_back(tree_.root());
    Result result = RunCli(options);
    for (std::string* text : {&result.out, &result.err}) {
      for (size_t at; (at = text->find(tree_.root())) != std::string::npos;) {
        text->replace(at, tree_.root().size(), "R");
      }
    }
    return result;
  }

  TempTree tree_;
};

TEST_F(CliTest, PrintsEachNewPathInRenamingOrder) {
  tree_.Folder("ＡＢＣ");
  tree_.File("ＡＢＣ/ｘ．ｔｘｔ");
  tree_.File("ｍｅｍｏ（１）．ｔｘｔ");
  const Result result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "R/ＡＢＣ/x.txt\nR/ABC\nR/memo（1）.txt\n");
  EXPECT_EQ(result.err, "hankaku-cli: 3 renamed, 0 failed, 0 skipped\n");
  EXPECT_EQ(tree_.Items(), (Lines{"ABC/", "ABC/x.txt", "memo（1）.txt"}));

  const Result again = Run();
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
}

TEST_F(CliTest, TrailingSeparatorsAreDropped) {
  tree_.File("ａ");
  const Result result = RunCli({tree_.root() + "//"});
  EXPECT_EQ(result.out, tree_.root() + "/a\n");
}

TEST_F(CliTest, AFailedRenameIsReportedWithItsReason) {
  tree_.File("ａ", "full-width");
  tree_.File("a", "ascii");
  tree_.File("ｂ");
  const Result result = Run({"--quiet"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "hankaku-cli: failed to rename 'R/ａ' to 'R/a': already exists\n"
            "hankaku-cli: 1 renamed, 1 failed, 0 skipped\n");
  EXPECT_EQ(tree_.Contents(),
            (std::map<std::string, int>{{"ascii", 1}, {"full-width", 1}, {"ｂ", 1}}));
}

TEST_F(CliTest, DryRunChangesNothingAndPredictsTheRealRun) {
  tree_.Folder("ＤＩＲ");
  tree_.File("ＤＩＲ/ｆ");
  tree_.File("ｘ");
  tree_.File("x");
  tree_.File("ｚ１");
  tree_.File("ｚ1");
  const auto items = tree_.Items();
  const auto contents = tree_.Contents();

  const Result dry = Run({"--dry-run"});
  EXPECT_EQ(tree_.Items(), items);
  EXPECT_EQ(tree_.Contents(), contents);
  EXPECT_EQ(dry.status, 1);
  const Lines dry_errors = SplitLines(dry.err);
  EXPECT_NE(std::find(dry_errors.begin(), dry_errors.end(),
                      "hankaku-cli: would fail to rename 'R/ｘ' to 'R/x': already exists"),
            dry_errors.end());
  EXPECT_EQ(dry_errors.back(), "hankaku-cli: 3 to rename, 2 would fail, 0 skipped");

  const Result real = Run();
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(SplitLines(real.err).back(), "hankaku-cli: 3 renamed, 2 failed, 0 skipped");
}

TEST_F(CliTest, UndecodableNamesComeBackAsTheirBytes) {
  const std::string sjis = "\x95\xF1\x8D\x90";
  tree_.Folder(sjis);
  tree_.File(sjis + "/ｆ");
  const Result result = Run();
  EXPECT_EQ(result.out, "R/" + sjis + "/f\n");
  EXPECT_EQ(tree_.Items(), (Lines{sjis + "/", sjis + "/f"}));
}

TEST(CliUsageTest, BadArgumentsAndBadFoldersExitWithTwo) {
  TempTree tree;
  tree.File("file");
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Case cases[] = {
      {{}, "no FOLDER given"},
      {{""}, "FOLDER is empty"},
      {{"--frobnicate", tree.root()}, "unknown option '--frobnicate'"},
      {{tree.root(), tree.root()}, "more than one FOLDER"},
      {{tree.Path("missing")}, "cannot read folder '" + tree.Path("missing") + "': no such file"},
      {{tree.Path("file")}, "cannot read folder '" + tree.Path("file") + "': not a folder"},
  };
  for (const Case& c : cases) {
    const Result result = RunCli(c.arguments);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  const Result help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: hankaku-cli [--dry-run] [--quiet] FOLDER\n"));
  EXPECT_EQ(RunCli({"--version"}).out, "hankaku-cli 1.0.0\n");
}

// Progress shows only on a terminal, and is cleared before the summary.
TEST(CliProgressTest, ShownOnATerminalOnly) {
  TempTree tree;
  tree.File("ａ");
  int terminal;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child == 0) {
    execl(HANKAKU_CLI, HANKAKU_CLI, "--quiet", tree.root().c_str(), nullptr);
    _exit(127);
  }
  std::string seen;
  char buffer[4096];
  for (ssize_t n; (n = read(terminal, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
  int status = 0;
  waitpid(child, &status, 0);
  close(terminal);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(seen.find("items scanned"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r\x1b[Khankaku-cli: 1 renamed"), std::string::npos) << seen;

  EXPECT_EQ(RunCli({"--quiet", tree.root()}).err.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace hankaku
