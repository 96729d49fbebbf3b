// hankaku-cli end to end: the built binary on temporary folders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/expected_version.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

// Each test gets a fixture of its own, and with it a fresh folder tree, so renames made by one
// test never show in another. A test fills the tree with full-width names, runs the real program
// and compares exit status, both output streams and the names left on disk. Run goes through
// RunCliOn, whose results show the tree's root as "R", so expected text can be written out in
// full; RunCli takes the whole command line and leaves the real root in the output. Exit status 0
// means that no rename failed, 1 that some did, and 2 that the command line or the folder was
// refused.
class CliTest : public ::testing::Test {
 protected:
  CliResult Run(std::vector<std::string> options = {}) { return RunCliOn(tree_, options); }

  TempTree tree_;
};

// Contents come before their folder, so x.txt is printed beneath the still full-width folder name
// and the folder's own line follows. The full-width parentheses are kept, which is why the new
// memo name is not pure ASCII.
TEST_F(CliTest, PrintsEachNewPathInRenamingOrder) {
  tree_.Folder("ＡＢＣ");
  tree_.File("ＡＢＣ/ｘ．ｔｘｔ");
  tree_.File("ｍｅｍｏ（１）．ｔｘｔ");
  const CliResult result = Run();
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "R/ＡＢＣ/x.txt\nR/ABC\nR/memo（1）.txt\n");
  EXPECT_EQ(result.err,
            "hankaku-cli: 3 renamed, 0 failed, 0 skipped" + std::string(kUndoHint) + "\n");
  EXPECT_EQ(tree_.Items(), (Lines{"ABC/", "ABC/x.txt", "memo（1）.txt"}));

  // The converted tree holds nothing more to convert, and having nothing to do is a success.
  const CliResult again = Run();
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
}

TEST_F(CliTest, TrailingSeparatorsAreDropped) {
  tree_.File("ａ");
  // The separators have to be part of the argument itself, so this calls RunCli and expects the
  // real root in the output. Kept as given, they would show up in the middle of the printed path.
  const CliResult result = RunCli({tree_.root() + "//"});
  EXPECT_EQ(result.out, tree_.root() + "/a\n");
}

TEST_F(CliTest, AFailedRenameIsReportedWithItsReason) {
  // The two files differ in content so that Contents can tell a refused rename from one that
  // replaced the existing file.
  tree_.File("ａ", "full-width");
  tree_.File("a", "ascii");
  tree_.File("ｂ");
  const CliResult result = Run({"--quiet"});
  EXPECT_EQ(result.status, 1);
  // --quiet drops the lines of new paths only; failures and the summary still reach standard
  // error.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "hankaku-cli: failed to rename 'R/ａ' to 'R/a': already exists\n"
            "hankaku-cli: 1 renamed, 1 failed, 0 skipped" +
                std::string(kUndoHint) + "\n");
  // Counts files by content, not by name: the third file still holds "ｂ" although its name is now
  // "b".
  EXPECT_EQ(tree_.Contents(),
            (std::map<std::string, int>{{"ascii", 1}, {"full-width", 1}, {"ｂ", 1}}));
}

TEST_F(CliTest, DryRunChangesNothingAndPredictsTheRealRun) {
  tree_.Folder("ＤＩＲ");
  tree_.File("ＤＩＲ/ｆ");
  tree_.File("ｘ");
  tree_.File("x");
  // These two both become "z1", which is not there at the start. The second can be foreseen to
  // fail only if the dry run remembers the name it has already given to the first. In all, ＤＩＲ,
  // its ｆ and one of this pair can be renamed, while ｘ and the other of the pair fail: 3 and 2.
  tree_.File("ｚ１");
  tree_.File("ｚ1");
  const auto items = tree_.Items();
  const auto contents = tree_.Contents();

  const CliResult dry = Run({"--dry-run"});
  EXPECT_EQ(tree_.Items(), items);
  EXPECT_EQ(tree_.Contents(), contents);
  EXPECT_EQ(dry.status, 1);
  const Lines dry_errors = SplitLines(dry.err);
  EXPECT_NE(std::find(dry_errors.begin(), dry_errors.end(),
                      "hankaku-cli: would fail to rename 'R/ｘ' to 'R/x': already exists"),
            dry_errors.end());
  EXPECT_EQ(dry_errors.back(), "hankaku-cli: 3 to rename, 2 would fail, 0 skipped");

  // Comparing the two outputs is fair only because the dry run left the tree as it was, so both
  // runs start from the same names.
  const CliResult real = Run();
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(SplitLines(real.err).back(),
            "hankaku-cli: 3 renamed, 2 failed, 0 skipped" + std::string(kUndoHint));
}

TEST_F(CliTest, UndecodableNamesComeBackAsTheirBytes) {
  // 0x95 cannot begin a UTF-8 character, so this name does not decode. The folder must keep its
  // exact bytes, both on disk and in the printed path, while the file inside it is still
  // converted.
  const std::string sjis = "\x95\xF1\x8D\x90";
  tree_.Folder(sjis);
  tree_.File(sjis + "/ｆ");
  const CliResult result = Run();
  EXPECT_EQ(result.out, "R/" + sjis + "/f\n");
  EXPECT_EQ(tree_.Items(), (Lines{sjis + "/", sjis + "/f"}));
}

// A reader that stops early, such as `hankaku-cli FOLDER | head`, must not
// stop the renaming halfway: the job does not depend on who reads the lines.
TEST_F(CliTest, AReaderThatLeavesEarlyDoesNotCutTheRunShort) {
  Lines expected;
  for (int i = 0; i < 2000; ++i) {
    tree_.File("ｆｉｌｅ" + std::to_string(i));
    expected.push_back("file" + std::to_string(i));
  }
  CliProcess process({tree_.root()});
  // Makes sure that output has begun before the reader goes away.
  ASSERT_GT(process.Skip(10), 0u);
  const int status = process.CloseOutputAndWait();
  // Writing to a pipe nobody reads raises SIGPIPE, which by default ends the process. That would
  // show here as a signal, and WEXITSTATUS means something only after a normal exit.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Items come in string order, where "file10" stands before "file2", unlike the order of the
  // loop.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree_.Items(), expected);
}

TEST(CliUsageTest, BadArgumentsAndBadFoldersExitWithTwo) {
  TempTree tree;
  tree.File("file");
  struct Case {
    std::vector<std::string> arguments;
    // A piece of the expected error text, looked for anywhere in standard error.
    std::string message;
  };
  // An option that needs a number takes the next argument whatever it is, so in {"--jobs", root}
  // the folder is reported as a bad number, not as missing. A number must be plain digits from 1
  // to 1024: a sign, an empty value, trailing letters and a value too large for 32 bits are all
  // refused.
  const Case cases[] = {
      {{}, "no FOLDER given"},
      {{""}, "FOLDER is empty"},
      {{"--frobnicate", tree.root()}, "unknown option '--frobnicate'"},
      {{tree.root(), tree.root()}, "more than one FOLDER"},
      {{tree.Path("missing")}, "cannot read folder '" + tree.Path("missing") + "': no such file"},
      {{tree.Path("file")}, "cannot read folder '" + tree.Path("file") + "': not a folder"},
      {{"--jobs", tree.root()}, "invalid number of jobs '" + tree.root() + "'"},
      {{tree.root(), "--jobs"}, "option '--jobs' needs a number"},
      {{"-j", "0", tree.root()}, "invalid number of jobs '0'"},
      {{"-j-1", tree.root()}, "invalid number of jobs '-1'"},
      {{"--jobs=", tree.root()}, "invalid number of jobs ''"},
      {{"--jobs=2x", tree.root()}, "invalid number of jobs '2x'"},
      {{"--jobs", "+3", tree.root()}, "invalid number of jobs '+3'"},
      {{"--jobs", "1025", tree.root()},
       "invalid number of jobs '1025': give a whole number from 1 to 1024"},
      {{"-j", "99999999999", tree.root()}, "invalid number of jobs '99999999999'"},
      // Short options bundled: each letter is one, -j takes the rest.
      {{"-0z", tree.root()}, "unknown option '-z'"},
      {{"-qjx", tree.root()}, "invalid number of jobs 'x'"},
      {{tree.root(), "-qj"}, "option '-j' needs a number"},
      {{"--max-jobs", tree.root()}, "invalid number of jobs '" + tree.root() + "'"},
      {{tree.root(), "--max-jobs"}, "option '--max-jobs' needs a number"},
      {{"--max-jobs=0", tree.root()}, "invalid number of jobs '0'"},
      {{"--max-jobs", "1025", tree.root()},
       "invalid number of jobs '1025': give a whole number from 1 to 1024"},
      {{"--max-jobs=", tree.root()}, "invalid number of jobs ''"},
      {{"--max-jobsx", tree.root()}, "unknown option '--max-jobsx'"},
      {{"--max-jobs", "64", "-j", "4", tree.root()}, "--jobs and --max-jobs do not go together"},
      {{"--jobs=4", "--max-jobs=64", tree.root()}, "--jobs and --max-jobs do not go together"},
      {{"--undo", "--max-jobs", "8", tree.root()}, "--max-jobs is for a run, not for --undo"},
      {{"-", "-q"}, "cannot read folder '-'"},  // "-" alone is a FOLDER
      // What does not apply to --undo is refused, however it is spelled.
      {{"--undo", "--kana", tree.root()}, "--kana is for a run, not for --undo"},
      {{"--nfc", "--undo", tree.root()}, "--nfc is for a run, not for --undo"},
      {{"--undo", "-x", tree.root()}, "-x is for a run, not for --undo"},
      {{"--undo", "-q0x", tree.root()}, "-x is for a run, not for --undo"},
      {{"--undo", "--one-file-system", tree.root()},
       "--one-file-system is for a run, not for --undo"},
      {{"--undo", "--no-journal", tree.root()}, "--no-journal is for a run, not for --undo"},
      // Standard output is the JSON's alone.
      {{"--json", "--quiet", tree.root()}, "--json and --quiet do not go together"},
      {{"-0", "--json", tree.root()}, "--json and -0 do not go together"},
      {{"--undo", "--json", "-q0", tree.root()}, "--json and --quiet do not go together"},
  };
  for (const Case& c : cases) {
    const CliResult result = RunCli(c.arguments);
    EXPECT_EQ(result.status, 2) << c.message;
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  const CliResult help = RunCli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with(
      "Usage: hankaku-cli [OPTION]... FOLDER\n"
      "       hankaku-cli --undo [--dry-run] [--quiet | -0 | --json] [-j N] [--wait] FOLDER\n"));
  for (const char* option : {"--kana", "--nfc"}) {
    // The line break, the indent and the space after the name match an option's own entry in the
    // list, not a mention of it elsewhere.
    EXPECT_NE(help.out.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
  EXPECT_EQ(RunCli({"--version"}).out, kExpectedVersion);
}

// Every spelling of --jobs and --max-jobs, and the bounds, give the serial
// run's output.
TEST_F(CliTest, EveryNumberOfJobsGivesTheSameRun) {
  const std::vector<std::vector<std::string>> spellings = {
      {"--jobs", "1"}, {"-j", "2"},         {"--jobs=3"},        {"-j8"},
      {"--jobs=1024"}, {"--max-jobs", "1"}, {"--max-jobs=1024"}, {}};
  // Set by the first spelling, "--jobs 1", so the serial run must stay first in the list.
  std::string expected_out, expected_err;
  for (const auto& jobs : spellings) {
    // A run changes its tree, so every spelling needs a new one.
    TempTree tree;
    for (const char* folder : {"ＡＢ", "ＡＢ/ｃ", "ｄ", "ｄ/ｅ", "ｄ/ｅ/ｆ"}) tree.Folder(folder);
    // ｖ cannot become v, which exists, so each run also has an error line to compare. The other
    // four files and the five folders make the 9 renamed.
    for (const char* file : {"ＡＢ/ｃ/ｘ", "ＡＢ/ｙ", "ｄ/ｅ/ｆ/ｚ", "ｄ/ｅ/ｗ", "ｖ", "v"}) {
      tree.File(file);
    }
    const CliResult result = RunCliOn(tree, jobs);
    const std::string what = jobs.empty() ? "the default" : jobs.front();
    EXPECT_EQ(result.status, 1) << what;
    if (expected_out.empty()) {
      expected_out = result.out;
      expected_err = result.err;
      // Pins the serial output to literal text; the later runs are then compared with it.
      EXPECT_EQ(result.out,
                "R/ＡＢ/ｃ/x\nR/ＡＢ/c\nR/ＡＢ/y\nR/AB\nR/ｄ/ｅ/ｆ/z\nR/ｄ/ｅ/f\nR/ｄ/ｅ/w\nR/ｄ/"
                "e\nR/d\n");
      EXPECT_EQ(result.err,
                "hankaku-cli: failed to rename 'R/ｖ' to 'R/v': already exists\n"
                "hankaku-cli: 9 renamed, 1 failed, 0 skipped; undo: hankaku-cli --undo 'R'\n");
    }
    EXPECT_EQ(result.out, expected_out) << what;
    EXPECT_EQ(result.err, expected_err) << what;
  }
}

// Short options bundled as GNU tools bundle them mean what they mean apart.
TEST(CliUsageTest, BundledShortOptionsMeanWhatTheyMeanApart) {
  // -j ends a bundle: its number is the rest of the argument, as in "-qj4", or the next argument,
  // as in "-0qj" followed by "2".
  const struct {
    std::vector<std::string> bundled, apart;
  } cases[] = {
      {{"-0x"}, {"--null", "--one-file-system"}},
      {{"-qj4"}, {"--quiet", "--jobs", "4"}},
      {{"-0qj", "2"}, {"-0", "--quiet", "-j", "2"}},
      {{"-x0", "--dry-run"}, {"-x", "-0", "--dry-run"}},
      {{"-j4"}, {"-j", "4"}},
      {{"-h"}, {"--help"}},
      {{"-V"}, {"--version"}},
  };
  for (const auto& c : cases) {
    CliResult results[2];
    for (int spelling = 0; spelling < 2; ++spelling) {
      TempTree tree;
      tree.Folder("ＤＩＲ");
      tree.File("ＤＩＲ/ｆ");
      tree.File("ｇ");
      // The two trees have different roots, but RunCliOn shows each as "R", so the outputs can be
      // compared as they are.
      results[spelling] = RunCliOn(tree, spelling == 0 ? c.bundled : c.apart);
    }
    const std::string what = c.bundled.front();
    // Without this, two spellings refused in the same way would pass as equal.
    EXPECT_EQ(results[0].status, 0) << what << ": " << results[0].err;
    EXPECT_EQ(results[0].status, results[1].status) << what;
    EXPECT_EQ(results[0].out, results[1].out) << what;
    EXPECT_EQ(results[0].err, results[1].err) << what;
  }
}

// Progress shows only on a terminal, and is cleared before the summary. It
// counts the items of the tree, not a listing's "." and "..". On one thread
// the scan's count is shown after each folder it lists; threads are
// followed by the clock, which a loaded machine can leave behind.
TEST(CliProgressTest, ShownOnATerminalOnly) {
  TempTree tree;
  tree.File("ａ");
  // What the terminal showed is one stream, so the summary that otherwise goes to standard error
  // is found in it too.
  const CliResult terminal = RunOnTerminal({"--quiet", "--jobs=1", tree.root()});
  const std::string& seen = terminal.out;
  EXPECT_EQ(terminal.status, 0);
  EXPECT_NE(seen.find("\x1b[K1 items scanned"), std::string::npos) << seen;
  // One file is one item; counting "." and ".." as well would give 3.
  EXPECT_EQ(seen.find("\x1b[K3 items scanned"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r\x1b[K1 renamed, 0 failed"), std::string::npos) << seen;
  // The carriage return and the erase-to-end-of-line sequence stand right before the summary, so
  // no rest of a longer progress line stays behind it.
  EXPECT_NE(seen.find("\r\x1b[Khankaku-cli: 1 renamed"), std::string::npos) << seen;

  // Progress redraws its line with a carriage return, so the absence of one shows that none was
  // written when standard error is not a terminal.
  EXPECT_EQ(RunCli({"--quiet", tree.root()}).err.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace hankaku
