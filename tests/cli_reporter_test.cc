// The command-line reporter on a console in memory: what each line says,
// how names are shown, and that reporting allocates nothing.
#include "cli/cli_reporter.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tests/allocation_count.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

class MemoryConsole final : public Console {
 public:
  explicit MemoryConsole(bool terminal) : terminal_(terminal) {
    out.reserve(1 << 20);
    err.reserve(1 << 20);
  }
  void Out(std::u16string_view text) override { out.append(text); }
  void Err(std::u16string_view text) override { err.append(text); }
  void Flush() override {}
  bool OutIsTerminal() const override { return terminal_; }
  bool ErrIsTerminal() const override { return terminal_; }
  std::u16string_view OutError() const override { return {}; }
  LoneSurrogates surrogates() const override { return LoneSurrogates::kAreBytes; }

  std::u16string out;
  std::u16string err;

 private:
  const bool terminal_;
};

CliOptions Options(bool null_ends = false) {
  CliOptions options;
  options.null_ends = null_ends;
  return options;
}

TEST(ShownTextTest, ControlCharactersAndUndecodableBytesAreEscaped) {
  const struct {
    std::u16string text;
    LoneSurrogates surrogates;
    std::string shown;
  } cases[] = {
      {u"plain ｆｕｌｌ 名前", LoneSurrogates::kAreBytes, "plain ｆｕｌｌ 名前"},
      {u"a\nb\tc\rd", LoneSurrogates::kAreBytes, "a\\nb\\tc\\rd"},
      {u"\x1b[2J\a\x7f", LoneSurrogates::kAreBytes, "\\x1b[2J\\x07\\x7f"},
      {std::u16string(1, u'\0') + u"\x1f", LoneSurrogates::kAreBytes, "\\x00\\x1f"},
      {u"\x85\x9b", LoneSurrogates::kAreBytes, "\\u0085\\u009b"},  // C1: NEL, CSI
      {u"\xa0", LoneSurrogates::kAreBytes, "\xc2\xa0"},            // printable, stays
      {u"\xdcff\xdc80", LoneSurrogates::kAreBytes, "\\xff\\x80"},  // bytes not UTF-8
      {u"\xdcff\xd800", LoneSurrogates::kAreUnits, "\\udcff\\ud800"},
      {u"\xd83d\xde00", LoneSurrogates::kAreBytes, "\xf0\x9f\x98\x80"},  // a pair stays
      {u"C:\\a\\b", LoneSurrogates::kAreUnits, "C:\\a\\b"},
      // Characters that reorder or hide the text around them, bidirectional
      // controls first: "ａ<RLO>txt.exe" would show as "ａexe.txt".
      {u"ａ\u202etxt.exe", LoneSurrogates::kAreBytes, "ａ\\u202etxt.exe"},
      {u"\u202a\u202b\u202c\u202d\u2066\u2067\u2068\u2069\u061c", LoneSurrogates::kAreUnits,
       "\\u202a\\u202b\\u202c\\u202d\\u2066\\u2067\\u2068\\u2069\\u061c"},
      {u"\u200b\u200c\u200d\u200e\u200f\u2028\u2029\ufeff", LoneSurrogates::kAreBytes,
       "\\u200b\\u200c\\u200d\\u200e\\u200f\\u2028\\u2029\\ufeff"},
      // Their neighbours are printable and stay.
      {u"\u200a\u2010\u2027\u202f\u2065\u206a\ufefe", LoneSurrogates::kAreBytes,
       "\u200a\u2010\u2027\u202f\u2065\u206a\ufefe"},
  };
  for (const auto& c : cases) {
    std::u16string shown;
    AppendShown(c.text, c.surrogates, shown);
    EXPECT_EQ(Utf8(shown), c.shown);
    EXPECT_LE(shown.size(), ShownSize(c.text.size()));
  }
}

// Every line a run prints goes through buffers reserved when the reporter
// is made, so a run that runs out of memory still prints it.
TEST(CliReporterTest, ReportingAllocatesNothing) {
  for (const bool terminal : {false, true}) {
    MemoryConsole console(terminal);
    CliReporter reporter(console, Options(), 4096);
    const std::u16string longest(4095, u'\x1b');  // escaped on a terminal: 6 units each
    const size_t before = AllocationsMade();
    for (int i = 0; i < 3; ++i) {  // within what the console reserved
      reporter.Converted(u"/R/a\nb");
      reporter.Converted(longest.c_str());
      reporter.RenameFailed(longest.c_str(), longest.c_str(), FsError::kAlreadyExists);
      reporter.RenameFailed(u"/R/ａ", u"/R/a", FsError(FsError::kOther, ELOOP));
      reporter.Skipped(longest, longest);
      reporter.FolderUnreadable(longest.c_str(), FsError(FsError::kOther, EMFILE));
      reporter.Progress(RunPhase::kRenaming, i);
    }
    EXPECT_EQ(AllocationsMade() - before, 0u) << (terminal ? "on a terminal" : "to a pipe");
    EXPECT_NE(console.err.find(u"'/R/ａ' to '/R/a': too many levels of symbolic links\n"),
              std::u16string::npos);
  }
}

TEST(CliReporterTest, LinesEndAsAskedAndNamesAreEscapedOnTerminalsOnly) {
  const struct {
    bool terminal;
    bool null_ends;
    std::u16string out;
  } cases[] = {
      {false, false, u"/R/a\nb\n"},
      {false, true, std::u16string(u"/R/a\nb") + u'\0'},
      {true, false, u"/R/a\\nb\n"},
      {true, true, std::u16string(u"/R/a\nb") + u'\0'},  // asked for as it is
  };
  for (const auto& c : cases) {
    MemoryConsole console(c.terminal);
    CliReporter reporter(console, Options(c.null_ends), 4096);
    reporter.Converted(u"/R/a\nb");
    reporter.RenameFailed(u"/R/ａ\x1b", u"/R/a\x1b", FsError::kAlreadyExists);
    EXPECT_EQ(console.out, c.out);
    EXPECT_NE(console.err.find(u"hankaku-cli: failed to rename '/R/ａ\\x1b' to '/R/a\\x1b': "
                               u"already exists\n"),
              std::u16string::npos)
        << Utf8(console.err);
  }
}

// The progress line counts renames and failures apart, and a new phase
// shows at once.
TEST(CliReporterTest, ProgressCountsRenamedAndFailedApart) {
  MemoryConsole console(true);
  CliOptions options;
  options.quiet = true;
  CliReporter reporter(console, options, 4096);
  reporter.Progress(RunPhase::kScanning, 7);
  reporter.Converted(u"/R/a");
  reporter.RenameFailed(u"/R/ｂ", u"/R/b", FsError::kAlreadyExists);
  reporter.RenameFailed(u"/R/ｃ", u"/R/c", FsError::kAlreadyExists);
  reporter.Progress(RunPhase::kRenaming, 3);
  EXPECT_NE(console.err.find(u"7 items scanned"), std::u16string::npos);
  EXPECT_NE(console.err.find(u"\r\x1b[K1 renamed, 2 failed"), std::u16string::npos)
      << Utf8(console.err);
}

}  // namespace
}  // namespace hankaku
