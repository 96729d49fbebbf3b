// hankaku-cli.exe end to end: the console build run on real folders, its
// output captured in files, as a script on Windows would run it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_options.h"
#include "platform/system_error_text.h"
#include "platform/win32_errors.h"
#include "platform/win32_wine.h"
#include "tests/expected_version.h"
#include "tests/test_text.h"
#include "tests/win32_cli_process.h"
#include "tests/win32_folder_swap.h"
#include "tests/win32_long_path_tree.h"
#include "tests/win32_temp_tree.h"

namespace hankaku {
namespace {

TEST(Win32CliTest, ConvertsAndReportsLikeTheLinuxBuild) {
  Win32TempTree tree;
  tree.Folder("ＡＢＣ");
  tree.File("ＡＢＣ\\ｘ．ｔｘｔ");
  tree.File("ｍｅｍｏ（１）．ｔｘｔ");
  tree.File("ａ", "full-width");
  tree.File("A", "ascii");
  const auto contents = tree.Contents();

  const Result dry = RunCli({"--dry-run", tree.root() + "\\"});
  EXPECT_EQ(dry.status, 1u);
  EXPECT_EQ(tree.Contents(), contents);
  EXPECT_EQ(Shown(dry.err, tree.root()),
            "hankaku-cli: would fail to rename 'R\\ａ' to 'R\\a': already exists\n"
            "hankaku-cli: 3 to rename, 1 would fail, 0 skipped\n");

  const Result real = RunCli({tree.root() + "\\"});
  EXPECT_EQ(real.status, 1u);
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(Shown(real.out, tree.root()), "R\\ＡＢＣ\\x.txt\nR\\ABC\nR\\memo（1）.txt\n");
  EXPECT_EQ(tree.Items(),
            (std::vector<std::string>{"A", "ABC\\", "ABC\\x.txt", "memo（1）.txt", "ａ"}));
  EXPECT_EQ(tree.Contents(), contents);
}

// The three kinds of names at once, as on Linux.
TEST(Win32CliTest, KanaAndNfcConvertLikeTheLinuxBuild) {
  Win32TempTree tree;
  tree.Folder("ＲＥＰＯＲＴ");
  tree.File("ＲＥＰＯＲＴ\\ﾃﾞｰﾀ.csv");
  tree.File("ＲＥＰＯＲＴ\\か\u3099いと\u3099.txt");
  tree.File("ﾌｧｲﾙ ﾘｽﾄ.xlsx");
  tree.File("Cafe\u0301.txt");
  tree.File("e\u0301\U0001F600");  // beside a character above U+FFFF
  tree.File("\uFA19\u0301");       // a compatibility ideograph and a mark stay
  const auto contents = tree.Contents();

  const Result real = RunCli({"--kana", "--nfc", tree.root()});
  EXPECT_EQ(real.status, 0u) << real.err;
  // Wine lists a folder in no fixed order, so the lines are compared sorted.
  std::vector<std::string> lines;
  std::istringstream out(Shown(real.out, tree.root()));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "R\\Café.txt", "R\\REPORT", "R\\é\U0001F600", "R\\ファイル リスト.xlsx",
                       "R\\ＲＥＰＯＲＴ\\がいど.txt", "R\\ＲＥＰＯＲＴ\\データ.csv"}));
  std::vector<std::string> expected = {"Café.txt",           "REPORT\\",     "REPORT\\がいど.txt",
                                       "REPORT\\データ.csv", "\uFA19\u0301", "ファイル リスト.xlsx",
                                       "é\U0001F600"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree.Items(), expected);
  EXPECT_EQ(tree.Contents(), contents);
  // Converted names hold nothing left to convert.
  EXPECT_EQ(RunCli({"--kana", "--nfc", tree.root()}).out, "");
}

// Standard output that refuses every write: said once, the renames all made,
// exit status 1.
TEST(Win32CliTest, AFailedWriteIsReportedOnceAndEveryRenameIsMade) {
  Win32TempTree tree;
  tree.File("ａ");
  tree.File("ｂ");
  const Result result = RunCli({tree.root()}, GENERIC_READ);
  EXPECT_EQ(result.status, 1u);
  std::vector<std::string> lines;
  std::istringstream err(result.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 2u) << result.err;
  EXPECT_TRUE(lines[0].starts_with("hankaku-cli: write error: ")) << lines[0];
  EXPECT_EQ(lines[1], "hankaku-cli: 2 renamed, 0 failed, 0 skipped; undo: hankaku-cli --undo \"" +
                          tree.root() + "\"");
  EXPECT_EQ(tree.Items(), (std::vector<std::string>{"a", "b"}));
}

// A reader that leaves early (`| head -1`, `| more` quit) is no failure, as
// on Linux: the renames all finish, nothing more is printed, and the exit
// status is the renames'. The output is larger than the pipe's buffer, so
// writes are made after the reader left.
TEST(Win32CliTest, AReaderThatLeavesEarlyDoesNotCutTheRunShort) {
  Win32TempTree tree;
  for (int i = 0; i < 3000; ++i) tree.File("ｆｉｌｅ" + std::to_string(i));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read_end;
  HANDLE write_end;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inherit, 0));
  ASSERT_TRUE(SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0));
  std::string first_bytes;
  std::thread reader([&] {
    char buffer[64];
    DWORD got = 0;
    if (::ReadFile(read_end, buffer, sizeof buffer, &got, nullptr)) first_bytes.assign(buffer, got);
    CloseHandle(read_end);  // the reader has seen all it wanted
  });
  const Result result =
      RunCommandLine(L"\"" + CliPath() + L"\" --no-journal " + Quoted(Wide(tree.root())),
                     GENERIC_WRITE, {}, write_end);
  CloseHandle(write_end);
  reader.join();
  EXPECT_FALSE(first_bytes.empty());
  EXPECT_EQ(result.status, 0u) << result.err;
  EXPECT_EQ(result.err, "hankaku-cli: 3000 renamed, 0 failed, 0 skipped\n");
  for (const std::string& item : tree.Items()) ASSERT_TRUE(item.starts_with("file")) << item;
}

TEST(Win32CliTest, UsageErrorsAndMissingFoldersExitWithTwo) {
  Win32TempTree tree;
  EXPECT_EQ(RunCli({}).status, 2u);
  EXPECT_EQ(RunCli({"--frobnicate", tree.root()}).status, 2u);
  const Result missing = RunCli({tree.Path("missing")});
  EXPECT_EQ(missing.status, 2u);
  EXPECT_NE(missing.err.find("cannot read folder '" + tree.Path("missing") + "'"),
            std::string::npos)
      << missing.err;
  EXPECT_EQ(RunCli({"--version"}).out, kExpectedVersion);
}

// Each FOLDER form from its own current folder: the run converts the one
// item of the folder meant, and prints its path beginning as typed.
TEST(Win32CliTest, EveryFolderFormConvertsTheFolderItNamesAndPrintsItAsTyped) {
  Win32TempTree tree;
  tree.Folder("here\\sub");
  const std::string here = tree.Path("here");
  const std::string sub = tree.Path("here\\sub");
  std::string slashed = sub;
  ReplaceAll(slashed, "\\", "/");
  const std::string without_drive = sub.substr(2);
  Win32TempTree x_drive("X:\\");
  x_drive.Folder("cur");

  struct Case {
    std::string typed;
    std::string current_folder;
    const Win32TempTree& tree;
    std::string meant;    // the folder meant, relative to `tree`
    std::string printed;  // what the converted name follows
  };
  const Case cases[] = {
      {sub, here, tree, "here\\sub\\", sub + "\\"},
      {sub + "\\\\", here, tree, "here\\sub\\", sub + "\\"},
      {slashed + "/", here, tree, "here\\sub\\", slashed + "\\"},
      {"sub", here, tree, "here\\sub\\", "sub\\"},
      {".\\sub\\", here, tree, "here\\sub\\", ".\\sub\\"},
      {"..\\here\\sub", here, tree, "here\\sub\\", "..\\here\\sub\\"},
      {without_drive, here, tree, "here\\sub\\", without_drive + "\\"},
      {"C:sub", here, tree, "here\\sub\\", "C:sub\\"},
      {"C:", sub, tree, "here\\sub\\", "C:"},  // the drive's current folder, not its root
      {sub + "\"", here, tree, "here\\sub\\", sub + "\\"},  // cmd's `"...\sub\"`
      {"\\\\?\\" + sub, here, tree, "here\\sub\\", "\\\\?\\" + sub + "\\"},
      {"\\", "X:\\cur", x_drive, "", "\\"},  // the current drive's root
      {"/", "X:\\cur", x_drive, "", "\\"},
      {"X:/", "C:\\", x_drive, "", "X:\\"},
      {"X:", "X:\\cur", x_drive, "cur\\", "X:"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.typed + " in " + c.current_folder);
    // A new item each time: ｎ0, ｎ1, ... become n0, n1, ...
    const std::string converted = "n" + std::to_string(i);
    c.tree.File(c.meant + "ｎ" + std::to_string(i));
    const Result result = RunCli({"--no-journal", c.typed}, GENERIC_WRITE, c.current_folder);
    EXPECT_EQ(result.status, 0u) << result.err;
    EXPECT_EQ(result.out, c.printed + converted + "\n");
    EXPECT_EQ(result.err, "hankaku-cli: 1 renamed, 0 failed, 0 skipped\n");
    const std::vector<std::string> items = c.tree.Items();
    EXPECT_NE(std::find(items.begin(), items.end(), c.meant + converted), items.end());
  }
}

TEST(Win32CliTest, AFolderThatCannotBeConvertedIsAUsageError) {
  Win32TempTree tree;
  tree.File("file");
  struct Case {
    std::string typed, message;
  };
  const Case cases[] = {
      {tree.Path("file"), "cannot read folder '" + tree.Path("file") + "': not a folder"},
      {tree.Path("none\\"),
       "cannot read folder '" + tree.Path("none") + "': no such file or folder"},
      {"a*b", "'a*b': not a valid folder path"},
      {"\\\\server", "'\\\\server': not a valid folder path"},
      {"\"", "'\"': not a valid folder path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const Result result = RunCli({c.typed});
    EXPECT_EQ(result.status, 2u);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "hankaku-cli: " + c.message + "\n");
  }
}

// A share that cannot be reached (Wine reaches none) fails with an error
// the tool has no word of its own for: the message gives the system's text
// for it, as FormatMessage words it, never a bare "failed".
TEST(Win32CliTest, AnUnreachableShareIsReportedInTheSystemsWords) {
  const std::string share = "\\\\nohost.invalid\\share\\folder";
  ASSERT_EQ(GetFileAttributesW(Wide(share).c_str()), INVALID_FILE_ATTRIBUTES);
  const DWORD code = GetLastError();
  ASSERT_EQ(FsErrorFromWin32(code).kind(), FsError::kOther) << code << " has a word of its own";
  char words[256];
  const Result result = RunCli({share});
  EXPECT_EQ(result.status, 2u);
  EXPECT_EQ(result.err, "hankaku-cli: cannot read folder '" + share + "': " +
                            std::string(SystemErrorText(static_cast<int>(code), words)) + "\n");
}

// --help (and "/?") prints its source as it is, the characters beyond ASCII
// among it, to a file as UTF-8.
TEST(Win32CliTest, HelpPrintsItsSourceExactly) {
  for (const char* asked : {"--help", "/?"}) {
    SCOPED_TRACE(asked);
    const Result help = RunCli({asked});
    EXPECT_EQ(help.status, 0u);
    EXPECT_EQ(help.out, UsageText() + HelpText());
    EXPECT_EQ(help.err, "");
    // Windows stops a run on its console's keys, not on signals.
    EXPECT_NE(help.out.find("Ctrl+C and Ctrl+Break stop the run"), std::string::npos);
    EXPECT_EQ(help.out.find("SIGTERM"), std::string::npos);
    EXPECT_EQ(help.out.find("SIGHUP"), std::string::npos);
  }
}

// Every item is reached through "\\?\", and printed as the user gave it.
TEST(Win32CliTest, PathsBeyondMaxPathAndAThousandUnitsAreConverted) {
  Win32TempTree tree;
  const LongPathTree made = MakeLongPathTree(tree);
  std::vector<std::string> expected;
  for (const std::string& path : made.converted) expected.push_back(tree.Path(path));
  std::sort(expected.begin(), expected.end());
  const auto items_before = tree.Items();

  const Result dry = RunCli({"--dry-run", tree.root()});
  EXPECT_EQ(dry.status, 0u) << dry.err;
  EXPECT_EQ(tree.Items(), items_before);
  const Result real = RunCli({"--no-journal", tree.root()});
  EXPECT_EQ(real.status, 0u) << real.err;
  EXPECT_EQ(real.err, "hankaku-cli: 7 renamed, 0 failed, 0 skipped\n");
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(SortedLines(real.out), expected);
  EXPECT_EQ(real.out.find("\\\\?\\"), std::string::npos);
  const auto items = tree.Items();
  for (const std::string& path : {made.past_max_path + "\\SUB\\x", made.past_1000 + "\\SUB\\x",
                                  made.past_1000 + "\\file", std::string("near")}) {
    EXPECT_NE(std::find(items.begin(), items.end(), path), items.end()) << path;
  }
  EXPECT_EQ(RunCli({"--no-journal", tree.root()}).err,
            "hankaku-cli: 0 renamed, 0 failed, 0 skipped\n");
}

// What each run of a copy of one tree meets: names that Windows compares
// without case, refuses, or takes for a device.
void MakeRefusalTree(const Win32TempTree& tree) {
  tree.File("ＡＢＣ.txt");
  tree.File("ａbc.txt");  // abc.txt: ABC.txt in another case
  tree.File("X");
  tree.File("ｘ");  // x: X on disk
  tree.Folder("ＤＩＲ");
  tree.File("ＤＩＲ\\ｉｎｓｉｄｅ");
  tree.Folder("dir");
  for (const char* name :
       {"ｍｅｍｏ　", "ｎｏｔｅ．", "ｑ＂ｑ", "ＣＯＮ．ｔｘｔ", "ＣＯＭ¹", "ｎｕｌ",
        "ｌｐｔ１．ｌｏｇ", "ＣＯＮＳＯＬＥ", "ＣＯＮ１", "ＮＵＬ＿"}) {
    tree.File(name);
  }
}

// The run's failures with the root shown as R, predicted or met alike.
std::vector<std::string> Failures(const Result& result, const std::string& root) {
  std::string err = result.err;
  ReplaceAll(err, root, "R");
  ReplaceAll(err, "would fail to rename", "failed to rename");
  ReplaceAll(err, " to rename, ", " renamed, ");
  ReplaceAll(err, " would fail, ", " failed, ");
  return SortedLines(err);
}

TEST(Win32CliTest, ADryRunPredictsEveryFailureOfTheRealRun) {
  Win32TempTree predicted;
  Win32TempTree real;
  MakeRefusalTree(predicted);
  MakeRefusalTree(real);
  const auto before = predicted.Items();

  const Result dry = RunCli({"--dry-run", predicted.root()});
  EXPECT_EQ(predicted.Items(), before);
  const Result run = RunCli({"--no-journal", real.root()});
  EXPECT_EQ(dry.status, 1u);
  EXPECT_EQ(run.status, 1u);
  std::string dry_out = dry.out;
  ReplaceAll(dry_out, predicted.root(), "R");
  std::string run_out = run.out;
  ReplaceAll(run_out, real.root(), "R");
  EXPECT_EQ(SortedLines(dry_out), SortedLines(run_out));
  // Of ABC.txt and abc.txt, the first listed gets its name.
  std::vector<std::string> converted = SortedLines(run_out);
  ASSERT_EQ(converted.size(), 5u);
  EXPECT_TRUE(converted[3] == "R\\ABC.txt" || converted[3] == "R\\abc.txt") << converted[3];
  converted.erase(converted.begin() + 3);
  EXPECT_EQ(converted,
            (std::vector<std::string>{"R\\CON1", "R\\CONSOLE", "R\\NUL_", "R\\ＤＩＲ\\inside"}));
  const std::vector<std::string> failures = Failures(run, real.root());
  EXPECT_EQ(Failures(dry, predicted.root()), failures);
  EXPECT_EQ(failures.size(), 11u);  // ten failed renames and the summary
  EXPECT_EQ(Lines(run.err).back(), "hankaku-cli: 5 renamed, 10 failed, 0 skipped");
}
bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// `name` (UTF-8, possibly not valid) as a shell word that printf writes.
std::string Printed(const std::string& name) {
  std::string word = "\"$(printf '";
  for (const unsigned char c : name) {
    char octal[8];
    snprintf(octal, sizeof octal, "\\%03o", c);
    word += octal;
  }
  return word + "')\"";
}

// Wine's MoveFileW on a link moves what the link points to, and a name
// that is not UTF-8 on Linux reaches the program as U+FFFD.
// Wine cuts a new name to the 255 bytes of UTF-8 that Linux holds, and
// reports it renamed: --nfc makes such names of shorter ones, as U+0958
// (3 bytes) composes to U+0915 U+093C (6 bytes).
TEST(Win32CliTest, UnderWineANewNameLongerThanLinuxHoldsIsLeftAloneAndReported) {
  if (!UnderWine()) GTEST_SKIP() << "Windows holds names of 255 units whatever their UTF-8";
  std::string fits, too_long, fits_nfc, too_long_nfc;
  for (int i = 0; i < 85; ++i) {
    (i < 42 ? fits : too_long) += "\xE0\xA5\x98";
    (i < 42 ? fits_nfc : too_long_nfc) += "\xE0\xA4\x95\xE0\xA4\xBC";
  }
  too_long += fits;
  too_long_nfc += fits_nfc;
  Win32TempTree tree;
  tree.File(fits);
  tree.File(too_long);
  const Result dry = RunCli({"--nfc", "--dry-run", tree.root()});
  const Result real = RunCli({"--nfc", "--no-journal", tree.root()});
  EXPECT_EQ(real.status, 1u);
  EXPECT_EQ(Shown(real.out, tree.root()), "R\\" + fits_nfc + "\n");
  EXPECT_EQ(Failures(dry, tree.root()), Failures(real, tree.root()));
  EXPECT_EQ(Failures(real, tree.root()),
            (std::vector<std::string>{
                "hankaku-cli: 1 renamed, 1 failed, 0 skipped",
                "hankaku-cli: failed to rename 'R\\" + too_long + "' to 'R\\" + too_long_nfc +
                    "': new name longer than 255 bytes of UTF-8: not renamed under Wine, which "
                    "would cut it"}));
  EXPECT_EQ(tree.Items(), (std::vector<std::string>{fits_nfc, too_long}));
}

TEST(Win32CliTest, UnderWineLinksAndUndecodableNamesAreLeftAloneAndReported) {
  if (!UnderWine()) GTEST_SKIP() << "links and undecodable names are made from Linux";
  Win32TempTree tree;
  tree.Folder("outside");
  tree.File("outside\\ｆ");
  tree.Folder("tree");
  tree.File("tree\\ｏｋ");
  RunLinuxShell(tree.Path("tree"),
                "ln -s ../outside " + Printed("ｌｉｎｋ") + " && ln -s ../outside/ｆ " +
                    Printed("ｆｌｉｎｋ") + " && touch " + Printed("ｂａｄ\xff") + " && mkdir " +
                    Printed("ｄｉｒ\xfe") + " && touch " + Printed("ｄｉｒ\xfe/ｘ"));
  const std::vector<std::string> before = tree.Items();
  ASSERT_EQ(before.size(), 9u) << "the Linux shell made the items";
  const std::string root = tree.Path("tree");

  const Result dry = RunCli({"--dry-run", root});
  const Result real = RunCli({"--no-journal", root});
  EXPECT_EQ(real.status, 1u);
  // The folder's own name is kept; what it holds is reached and converted.
  EXPECT_EQ(SortedLines(Shown(real.out, root)),
            (std::vector<std::string>{"R\\ok", "R\\ｄｉｒ\uFFFD\\x"}));
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(Failures(dry, root), Failures(real, root));
  const std::string link = "a link: not renamed under Wine, which would move what it points to";
  const std::string undecodable =
      "name not UTF-8 on the host: not renamed under Wine, which would lose its bytes";
  EXPECT_EQ(Failures(real, root),
            (std::vector<std::string>{
                "hankaku-cli: 2 renamed, 4 failed, 0 skipped",
                "hankaku-cli: failed to rename 'R\\ｂａｄ\uFFFD' to 'R\\bad\uFFFD': " + undecodable,
                "hankaku-cli: failed to rename 'R\\ｄｉｒ\uFFFD' to 'R\\dir\uFFFD': " + undecodable,
                "hankaku-cli: failed to rename 'R\\ｆｌｉｎｋ' to 'R\\flink': " + link,
                "hankaku-cli: failed to rename 'R\\ｌｉｎｋ' to 'R\\link': " + link}));
  std::vector<std::string> after = before;
  std::replace(after.begin(), after.end(), std::string("tree\\ｏｋ"), std::string("tree\\ok"));
  std::replace(after.begin(), after.end(), std::string("tree\\ｄｉｒ\uFFFD\\ｘ"),
               std::string("tree\\ｄｉｒ\uFFFD\\x"));
  std::sort(after.begin(), after.end());
  EXPECT_EQ(tree.Items(), after);  // outside\ｆ among them, where it was
}

TEST_F(Win32UndoTest, RunThenUndoGivesBackTheTreeAndEachUndoTheRunBefore) {
  tree_.Folder("ＡＢＣ");
  tree_.File("ＡＢＣ\\ｘ．ｔｘｔ");
  tree_.File("ｍｅｍｏ（１）．ｔｘｔ");
  tree_.File("ａ", "full-width");
  tree_.File("A", "ascii");                     // the rename of ａ fails: nothing to take back
  tree_.File("ｂ\xE2\x80\xA8 line separator");  // escaped in the journal
  const auto items = tree_.Items();
  const auto contents = tree_.Contents();

  const Result run = Run({"--quiet"});
  EXPECT_EQ(run.status, 1u);
  EXPECT_TRUE(run.err.ends_with("4 renamed, 1 failed, 0 skipped; undo: hankaku-cli --undo \"R\"\n"))
      << run.err;
  tree_.Folder("ＮＥＷ");
  ASSERT_EQ(Run({}).status, 1u);  // ａ fails again

  const Result second = Run({"--undo"});
  EXPECT_EQ(second.status, 0u) << second.err;
  EXPECT_EQ(second.out, "R\\ＮＥＷ\n") << second.err;
  const Result first = Run({"--undo"});
  EXPECT_EQ(first.status, 0u) << first.err;
  EXPECT_EQ(first.err, "hankaku-cli: 4 restored, 0 not restored\n");
  std::vector<std::string> expected = items;
  expected.push_back("ＮＥＷ\\");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tree_.Items(), expected);
  EXPECT_EQ(tree_.Contents(), contents);

  const Result none = Run({"--undo"});
  EXPECT_EQ(none.status, 2u);
  EXPECT_EQ(none.err, "hankaku-cli: no run on 'R' is left to take back\n");
}

TEST_F(Win32UndoTest, ATakenOldNameIsReportedAndTheRestRestored) {
  tree_.File("ｆ", "first");
  tree_.File("ｇ", "second");
  ASSERT_EQ(Run({}).status, 0u);
  tree_.File("ｆ", "taken");
  const Result dry = Run({"--undo", "--dry-run"});
  EXPECT_EQ(dry.status, 1u);
  EXPECT_EQ(dry.err,
            "hankaku-cli: would not restore 'R\\f' to 'R\\ｆ': already exists\n"
            "hankaku-cli: 1 to restore, 1 would not be restored\n");
  const Result undo = Run({"--undo"});
  EXPECT_EQ(undo.status, 1u);
  EXPECT_EQ(undo.out, "R\\ｇ\n");
  EXPECT_EQ(tree_.Items(), (std::vector<std::string>{"f", "ｆ", "ｇ"}));
  EXPECT_EQ(tree_.Contents(),
            (std::map<std::string, int>{{"first", 1}, {"second", 1}, {"taken", 1}}));
}

// A folder is the folder Windows finds, however it is spelled: an undo
// finds the run whichever spelling either of them was given.
TEST_F(Win32UndoTest, AnUndoFindsTheRunOnTheFolderHoweverEitherIsSpelled) {
  const std::string root = tree_.root();
  const std::string upper = InCapitals(root);
  std::string slashes = root;
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  struct Case {
    std::string run, undo;
  };
  const Case cases[] = {
      {root, upper},          {upper, root}, {"\\\\?\\" + root, root}, {root, "\\\\?\\" + upper},
      {slashes, root + "\\"},
  };
  tree_.File("ａ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run + " then " + c.undo);
    ASSERT_EQ(RunCli({c.run}).status, 0u);
    const Result undo = RunCli({"--undo", c.undo});
    EXPECT_EQ(undo.status, 0u) << undo.err;
    EXPECT_EQ(undo.err, "hankaku-cli: 1 restored, 0 not restored\n");
    EXPECT_EQ(tree_.Items(), std::vector<std::string>{"ａ"});
  }
  // Another folder is not the same one, though the run's is gone.
  tree_.Folder("other");
  tree_.File("other\\ｂ");
  ASSERT_EQ(RunCli({tree_.Path("other")}).status, 0u);
  EXPECT_EQ(RunCli({"--undo", root}).status, 2u);
}

// A FOLDER whose own path passes MAX_PATH keeps a journal, and is taken back.
TEST_F(Win32UndoTest, AFolderPastMaxPathIsConvertedWithAJournalAndTakenBack) {
  const std::string deep = tree_.Path(tree_.FolderOfLength(300));
  ASSERT_GE(Utf16(deep).size(), 300u);
  tree_.File(deep.substr(tree_.root().size() + 1) + "\\ｆｉｌｅ");
  const Result run = RunCli({deep});
  EXPECT_EQ(run.status, 0u) << run.err;
  EXPECT_EQ(Shown(run.out, deep), "R\\file\n");
  const Result undo = RunCli({"--undo", deep});
  EXPECT_EQ(undo.status, 0u) << undo.err;
  EXPECT_EQ(Shown(undo.out, deep), "R\\ｆｉｌｅ\n");
}

// The undo reaches each folder from FOLDER one name at a time: a folder
// replaced by a link since the run is not entered.
TEST_F(Win32UndoTest, AFolderReplacedByALinkSinceTheRunIsNotEntered) {
  if (!RunningUnderWine()) GTEST_SKIP() << "the Linux side is there under Wine only";
  tree_.Folder("ＳＵＢ");
  tree_.File("ＳＵＢ\\ｘ");
  ASSERT_EQ(Run({}).status, 0u);
  state_.Folder("outside");
  state_.File("outside\\x");
  ASSERT_TRUE(SwapForLinuxLink(tree_.Path("SUB"), state_.Path("away"), state_.Path("outside")));
  const Result undo = Run({"--undo"});
  EXPECT_EQ(undo.status, 1u);
  // In whatever order the undo takes them back.
  std::vector<std::string> lines;
  std::istringstream err(undo.err);
  for (std::string line; std::getline(err, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "hankaku-cli: 0 restored, 2 not restored; --undo again tries what was "
                       "not restored",
                       "hankaku-cli: cannot restore 'R\\SUB' to 'R\\ＳＵＢ': a link: not renamed "
                       "under Wine, which would move what it points to",
                       "hankaku-cli: cannot restore 'R\\SUB\\x' to 'R\\SUB\\ｘ': changed since it "
                       "was listed"}));
  // The items are still there under their new names, once the folder is
  // back: the journal stays to take them back then.
  EXPECT_EQ(state_.Items(),
            (std::vector<std::string>{"away\\", "away\\x", "local\\", "local\\hankaku\\",
                                      "local\\hankaku\\run-00000000000000000001.journal",
                                      "outside\\", "outside\\x"}));
}

TEST_F(Win32UndoTest, AStateFolderThatCannotBeMadeStopsTheRunUnlessNoJournal) {
  state_.File("file");
  UseLocalAppData(state_.Path("file"));
  tree_.File("ａ");
  const Result refused = Run({});
  EXPECT_EQ(refused.status, 2u);
  EXPECT_NE(refused.err.find("cannot keep a journal in '" + state_.Path("file") + "\\hankaku'"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(tree_.Items(), std::vector<std::string>{"ａ"});
  EXPECT_EQ(Run({"--no-journal"}).status, 0u);
  EXPECT_EQ(tree_.Items(), std::vector<std::string>{"a"});
}

// The undo hint pasted into cmd runs on the folder of the run, whatever its
// name holds: what cmd or the C runtime would read otherwise (%, ^, &, a
// trailing backslash), what PowerShell would (for which a second command is
// printed), and a drive's current folder typed as "C:", printed absolute.
// Wine's PowerShell is a stub that runs nothing, so the PowerShell forms are
// tested as text (PastableCommandTest).
TEST_F(Win32UndoTest, TheUndoHintPastedIntoCmdTakesBackTheRunOnItsFolder) {
  Win32TempTree x_drive("X:\\");
  tree_.Folder("cur");
  struct Case {
    std::string what;
    const Win32TempTree& tree;
    std::string folder;  // relative to `tree`, "" for its root
    std::string typed;
    std::string current_folder;
  };
  const Case cases[] = {
      {"spaces and cmd's specials", tree_, "a b & c ^ (d)", tree_.Path("a b & c ^ (d)"), ""},
      {"a quote", tree_, "it's", tree_.Path("it's"), ""},
      {"a variable cmd would expand", tree_, "100%PATH%x%", tree_.Path("100%PATH%x%"), ""},
      {"what PowerShell would expand", tree_, "$HOME `x`", tree_.Path("$HOME `x`"), ""},
      {"a drive's root", x_drive, "", "X:\\", ""},
      {"a drive's current folder", tree_, "cur", "C:", tree_.Path("cur")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.folder.empty() ? "ｆ" : c.folder + "\\ｆ";
    const std::string converted = c.folder.empty() ? "f" : c.folder + "\\f";
    if (!c.folder.empty()) c.tree.Folder(c.folder);
    c.tree.File(file);
    const Result run = RunCli({"--quiet", "--", c.typed}, GENERIC_WRITE, c.current_folder);
    ASSERT_EQ(run.status, 0u) << run.err;
    const std::string summary = Lines(run.err).back();
    const size_t at = summary.find("; undo: ");
    ASSERT_NE(at, std::string::npos) << summary;
    std::string hint = summary.substr(at + 8);
    hint = hint.substr(0, hint.find(" (cmd), "));
    const std::vector<std::string> items = c.tree.Items();
    ASSERT_NE(std::find(items.begin(), items.end(), converted), items.end()) << summary;

    const Result undo = RunInCmd(hint);
    EXPECT_EQ(undo.status, 0u) << hint << "\n" << undo.err;
    EXPECT_EQ(undo.err, "hankaku-cli: 1 restored, 0 not restored\n") << hint;
    const std::vector<std::string> restored = c.tree.Items();
    EXPECT_NE(std::find(restored.begin(), restored.end(), file), restored.end()) << hint;
  }
}

}  // namespace
}  // namespace hankaku
