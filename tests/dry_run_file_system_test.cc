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

}  // namespace
}  // namespace hankaku
