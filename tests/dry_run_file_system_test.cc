#include "engine/dry_run_file_system.h"

#include <gtest/gtest.h>

#include "engine/run_conversion.h"
#include "tests/fake_file_system.h"
#include "tests/recording_reporter.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

TEST(DryRunTest, PredictsTheRealRunAndChangesNothing) {
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFolder(u"/R/ＤＩＲ");
  fs.AddFile(u"/R/ＤＩＲ/ｆ");
  fs.AddFile(u"/R/ｘ");
  fs.AddFile(u"/R/x");  // already there
  fs.AddFile(u"/R/ｚ１");
  fs.AddFile(u"/R/ｚ1");  // both convert to z1: the second fails
  const auto before = fs.Tree(u"/R");

  DryRunFileSystem dry(fs);
  RecordingReporter predicted;
  RunConversion(u"/R", dry, predicted);
  EXPECT_EQ(fs.Tree(u"/R"), before);
  EXPECT_EQ(fs.renames_attempted(), 0);

  RecordingReporter real;
  RunConversion(u"/R", fs, real);
  EXPECT_EQ(predicted.lines, real.lines);
  EXPECT_EQ(real.lines, (Lines{"/R/ＤＩＲ/f", "/R/DIR", "failed /R/ｘ -> /R/x: already exists",
                               "/R/z1", "failed /R/ｚ1 -> /R/z1: already exists"}));
}

// A refusal the platform sees coming comes before the names are looked up:
// a folder that may not be searched hides whether its items exist.
TEST(DryRunTest, PredictsRefusalsThePlatformSeesBeforeTheNamesAreLookedUp) {
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFile(u"/R/ａ");
  fs.AddFile(u"/R/ｂ");
  fs.AddFile(u"/R/b");
  fs.AddFile(u"/R/ｃ");
  fs.RefuseRenamesOf(u"/R/ａ", FsError::kReadOnly);
  fs.RefuseRenamesOf(u"/R/ｂ", FsError::kAccessDenied);  // taken as well: refused first
  fs.FailRenamesOf(u"/R/ｃ", FsError::kBusy);            // not to be seen beforehand

  DryRunFileSystem dry(fs);
  RecordingReporter predicted;
  RunConversion(u"/R", dry, predicted);
  EXPECT_EQ(fs.renames_attempted(), 0);
  EXPECT_EQ(predicted.lines, (Lines{"failed /R/ａ -> /R/a: read-only file system",
                                    "failed /R/ｂ -> /R/b: permission denied", "/R/c"}));
}

}  // namespace
}  // namespace hankaku
