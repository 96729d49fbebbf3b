// A fixture for runs of the engine over a real file system on a temporary
// tree, for each platform's Tree and FileSystem.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/run_conversion.h"
#include "tests/recording_reporter.h"

namespace hankaku {

template <class Tree, class Fs>
class TreeRunTest : public ::testing::Test {
 protected:
  // Runs the conversion on `folder` and checks that no file content of
  // `tree` was lost or duplicated.
  RunSummary Run(const Tree& tree, const std::string& folder) {
    const auto contents = tree.Contents();
    reporter_.lines.clear();
    const RunSummary summary = RunConversion(Utf16(folder).c_str(), fs_, reporter_);
    EXPECT_EQ(tree.Contents(), contents) << "file contents lost or duplicated";
    return summary;
  }

  // The same on the tree's root; the report shows the root as "R".
  RunSummary Run() {
    const RunSummary summary = Run(tree_, tree_.root());
    reporter_.Abbreviate(tree_.root(), "R");
    return summary;
  }

  Tree tree_;
  Fs fs_;
  RecordingReporter reporter_;
};

}  // namespace hankaku
