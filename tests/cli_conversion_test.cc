// hankaku-cli --kana and --nfc end to end: the built binary on temporary
// folders. Names are written as UTF-8 bytes; "\u3099" and "\u0301" are
// combining marks, so "か\u3099" is が as a Mac stores it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

std::string Repeat(const std::string& text, size_t times) {
  std::string repeated;
  for (size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// A tree with all three kinds of names, converted with each option and with
// both; each run's tree is converted once more with the same options, which
// then has nothing to do.
TEST(CliConversionTest, EachOptionConvertsItsKindOfNameAndBothCombine) {
  struct Case {
    Lines options;
    Lines expected;
    size_t renamed;
  };
  const Case cases[] = {
      {{},
       {"A\u0301", "ABｶﾞ", "Cafe\u0301.txt", "REPORT/", "REPORT/か\u3099いと\u3099.txt",
        "REPORT/ﾃﾞｰﾀ.csv", "ﾌｧｲﾙ ﾘｽﾄ.xlsx"},
       3},
      {{"--kana"},
       {"A\u0301", "ABガ", "Cafe\u0301.txt", "REPORT/", "REPORT/か\u3099いと\u3099.txt",
        "REPORT/データ.csv", "ファイル リスト.xlsx"},
       5},
      {{"--nfc"},
       {"Á", "ABｶﾞ", "Café.txt", "REPORT/", "REPORT/がいど.txt", "REPORT/ﾃﾞｰﾀ.csv",
        "ﾌｧｲﾙ ﾘｽﾄ.xlsx"},
       5},
      {{"--kana", "--nfc"},
       {"Á", "ABガ", "Café.txt", "REPORT/", "REPORT/がいど.txt", "REPORT/データ.csv",
        "ファイル リスト.xlsx"},
       7},
  };
  for (const Case& c : cases) {
    TempTree tree;
    tree.Folder("ＲＥＰＯＲＴ");
    tree.File("ＲＥＰＯＲＴ/ﾃﾞｰﾀ.csv");
    tree.File("ＲＥＰＯＲＴ/か\u3099いと\u3099.txt");
    tree.File("ﾌｧｲﾙ ﾘｽﾄ.xlsx");
    tree.File("Cafe\u0301.txt");
    tree.File("ＡＢｶﾞ");
    tree.File("Ａ\u0301");  // Ａ has no accented form, A has
    const auto contents = tree.Contents();
    const std::string shown = testing::PrintToString(c.options);

    const CliResult result = RunCliOn(tree, c.options);
    EXPECT_EQ(result.status, 0) << shown << result.err;
    EXPECT_EQ(tree.Items(), Sorted(c.expected)) << shown;
    EXPECT_EQ(tree.Contents(), contents) << shown;
    // One line for each renamed item: each is renamed once, to its final name.
    const Lines lines = SplitLines(result.out);
    EXPECT_EQ(lines.size(), c.renamed) << shown << result.out;

    const CliResult again = RunCliOn(tree, c.options);
    EXPECT_EQ(again.status, 0) << shown;
    EXPECT_EQ(again.out, "") << shown;
    EXPECT_EQ(tree.Items(), Sorted(c.expected)) << shown;
  }
}

// ｶﾞ and が written as か and a combining mark are no concern of the default
// conversion; with --kana --nfc they would take names that are there already.
TEST(CliConversionTest, DryRunPredictsCollisionsOnlyTheNewConversionMakes) {
  TempTree tree;
  tree.File("ガ.txt", "precomposed katakana");
  tree.File("ｶﾞ.txt", "half-width");
  tree.File("が.txt", "precomposed hiragana");
  tree.File("か\u3099.txt", "decomposed");
  const auto items = tree.Items();

  const CliResult plain = RunCliOn(tree, {"--dry-run"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.err, "hankaku-cli: 0 to rename, 0 would fail, 0 skipped\n");

  const CliResult dry = RunCliOn(tree, {"--dry-run", "--kana", "--nfc"});
  EXPECT_EQ(tree.Items(), items);
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.out, "");
  EXPECT_EQ(
      Sorted(SplitLines(dry.err)),
      (Lines{"hankaku-cli: 0 to rename, 2 would fail, 0 skipped",
             "hankaku-cli: would fail to rename 'R/か\u3099.txt' to 'R/が.txt': already exists",
             "hankaku-cli: would fail to rename 'R/ｶﾞ.txt' to 'R/ガ.txt': already exists"}));

  const CliResult real = RunCliOn(tree, {"--kana", "--nfc"});
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(SplitLines(real.err).back(), "hankaku-cli: 0 renamed, 2 failed, 0 skipped");
  EXPECT_EQ(tree.Items(), items);
  EXPECT_EQ(tree.Contents().size(), 4u);
}

// U+0958 has no composed form: NFC writes it as two characters, so a name of
// 85 of them (255 bytes) would grow to 510 bytes, past the 255 a name may have.
TEST(CliConversionTest, ANameThatWouldGrowPastTheLimitIsReportedAndKept) {
  const std::string qa = "\u0958";
  const std::string ka_nukta = "\u0915\u093C";
  TempTree tree;
  tree.File(Repeat(qa, 85));
  tree.File(Repeat(qa, 42));  // 126 bytes, 252 once composed
  const std::string failure =
      " to rename 'R/" + Repeat(qa, 85) + "' to 'R/" + Repeat(ka_nukta, 85) + "': name too long";

  const CliResult dry = RunCliOn(tree, {"--dry-run", "--nfc"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(dry.out, "R/" + Repeat(ka_nukta, 42) + "\n");
  EXPECT_EQ(SplitLines(dry.err), (Lines{"hankaku-cli: would fail" + failure,
                                        "hankaku-cli: 1 to rename, 1 would fail, 0 skipped"}));

  const CliResult real = RunCliOn(tree, {"--nfc"});
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(SplitLines(real.err),
            (Lines{"hankaku-cli: failed" + failure,
                   "hankaku-cli: 1 renamed, 1 failed, 0 skipped" + std::string(kUndoHint)}));
  EXPECT_EQ(tree.Items(), Sorted({Repeat(ka_nukta, 42), Repeat(qa, 85)}));
}

// Bytes that are not UTF-8 are kept, and the text around them converted.
TEST(CliConversionTest, UndecodableBytesAreKept) {
  const std::string sjis = "\x95\xF1\x8D\x90";
  TempTree tree;
  tree.File(sjis + "ｶﾞe\u0301" + sjis + "\u0301ｆ");
  const CliResult result = RunCliOn(tree, {"--kana", "--nfc"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(tree.Items(), Lines{sjis + "ガé" + sjis + "\u0301f"});
}

// A run stopped halfway is finished by the command it prints, pasted into
// bash: one that converts as it did, on the same folder however it is named
// and wherever the shell is. The signal comes once the renames have begun.
// On one thread each rename waits for the line before it to be written, so
// the pipe, read no further, holds the run until then; threads may get
// ahead of the output by more than this tree.
TEST(CliConversionTest, AnInterruptedRunPrintsTheCommandThatFinishesIt) {
  TempTree tree;
  const std::string folder = "it's\n\x95\n";
  tree.Folder(folder);
  for (int i = 0; i < 20'000; ++i) tree.File(folder + "/ﾌｧｲﾙ" + std::to_string(i));
  ChildSetup setup;
  setup.current_folder = tree.root();
  CliProcess run({"--jobs", "1", "--kana", "--nfc", folder}, setup);
  const std::string early = run.Read(1000);
  run.Signal(SIGINT);
  const size_t printed = SplitLines(early + run.ReadToEnd()).size();
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  EXPECT_LT(printed, 20'000u);
  const std::string err = run.Err();
  const std::string marker = "interrupted; to finish, run again: ";
  const size_t start = err.find(marker);
  ASSERT_NE(start, std::string::npos) << err;
  const size_t end = err.find("; to take the renames back: ", start);
  ASSERT_NE(end, std::string::npos) << err;
  const std::string finish_command = err.substr(start + marker.size(), end - start - marker.size());
  EXPECT_TRUE(finish_command.starts_with("hankaku-cli --kana --nfc -j 1 ")) << finish_command;

  const CliResult finish = RunPasted(finish_command);
  EXPECT_EQ(finish.status, 0) << finish_command << "\n" << finish.err;
  const std::vector<std::string> items = tree.Items();
  EXPECT_EQ(items.size(), 20'001u);
  for (const std::string& item : items) {
    if (item != folder + "/") {
      ASSERT_TRUE(item.starts_with(folder + "/ファイル")) << item;
    }
  }
}

}  // namespace
}  // namespace hankaku
