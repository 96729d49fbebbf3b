// The --json reporter on a run of the engine over an in-memory tree: the
// final path of every kind of item, the scan's among them, at any number of
// threads.
#include <gtest/gtest.h>

#include <string>

#include "cli/json_reporter.h"
#include "engine/run_conversion.h"
#include "tests/fake_file_system.h"
#include "tests/memory_console.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

std::u16string Item(std::u16string_view status, std::u16string_view path, std::u16string_view final,
                    std::u16string_view reason = {}) {
  std::u16string line = u"{\"type\":\"item\",\"status\":\"";
  line.append(status).append(u"\",\"path\":\"/R/").append(path);
  line.append(u"\",\"final\":\"/R/").append(final).append(u"\"");
  if (!reason.empty()) line.append(u",\"reason\":\"").append(reason).append(u"\"");
  return line + u"}\n";
}

// A skipped item and an unreadable folder deep in folders renamed after
// them, a failure beneath a renamed folder, a renamed file beneath a folder
// that keeps its name, and two folders of FOLDER's after each other.
TEST(JsonRunTest, EachItemEndsWhereTheRenamesOfItsFoldersTookIt) {
  const std::u16string long_name(40, u'ｌ');
  for (const unsigned jobs : {1u, 4u}) {
    FakeFileSystem fs(PathSyntax{u'/', 40, false});
    fs.AddFolder(u"/R");
    fs.AddFolder(u"/R/Ａ");
    fs.AddFolder(u"/R/Ａ/Ｂ");
    fs.AddFile(u"/R/Ａ/Ｂ/ｆ");
    fs.AddFile(u"/R/Ａ/Ｂ/ｇ");
    fs.AddFile(u"/R/Ａ/Ｂ/" + long_name);
    fs.AddFolder(u"/R/Ａ/Ｌ");
    fs.AddFolder(u"/R/keep");
    fs.AddFile(u"/R/keep/ｘ");
    fs.AddFolder(u"/R/keep/Ｍ");
    fs.AddFile(u"/R/ｚ");
    fs.FailRenamesOf(u"/R/Ａ/Ｂ/ｇ", FsError::kAccessDenied);
    fs.FailListingOf(u"/R/Ａ/Ｌ", FsError::kAccessDenied);
    fs.FailListingOf(u"/R/keep/Ｍ", FsError::kAccessDenied);
    MemoryConsole console;
    CliOptions options;
    options.json = true;
    CliReporter text(console, options, 40);
    JsonRunReporter reporter(console, text, fs.syntax(), u"/R");
    RunOptions run_options;
    run_options.jobs = jobs;
    RunConversion(u"/R", fs, reporter, run_options);
    reporter.Finish();
    EXPECT_EQ(Utf8(console.out),
              Utf8(Item(u"renamed", u"Ａ/Ｂ/ｆ", u"A/B/f") +
                   Item(u"failed", u"Ａ/Ｂ/ｇ", u"A/B/ｇ", u"permission denied") +
                   Item(u"renamed", u"Ａ/Ｂ", u"A/B") + Item(u"renamed", u"Ａ/Ｌ", u"A/L") +
                   Item(u"renamed", u"Ａ", u"A") + Item(u"renamed", u"keep/Ｍ", u"keep/M") +
                   Item(u"renamed", u"keep/ｘ", u"keep/x") + Item(u"renamed", u"ｚ", u"z") +
                   Item(u"skipped", u"Ａ/Ｂ/" + long_name, u"A/B/" + long_name, u"path too long") +
                   Item(u"unreadable", u"Ａ/Ｌ", u"A/L", u"permission denied") +
                   Item(u"unreadable", u"keep/Ｍ", u"keep/M", u"permission denied")))
        << jobs;
  }
}

}  // namespace
}  // namespace hankaku
