// The way back cannot be turned against its user: an undo works only
// beneath the folder it is given, on journals its user wrote, and never
// beside another run on the same folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

std::string LastLine(const std::string& text) {
  const Lines lines = SplitLines(text);
  return lines.empty() ? std::string() : lines.back();
}

// After a run, folders of the tree are moved away and links to an outside
// folder that holds the same new names put in their place (as someone who
// shares the folder may do): the undo renames nothing outside.
TEST(UndoConfinementTest, FoldersSwappedForLinksSinceTheRunLeadNowhereOutside) {
  const Lines swapped = {"d0", "d1", "d2/d3", "d4", "d5"};
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    TempTree tree;
    TempTree outside;
    for (const std::string& folder : swapped) {
      tree.Folder(folder);
      outside.Folder(folder);
      for (const char* name : {"ｆ１", "ｆ２"}) tree.File(folder + "/" + name);
      for (const char* name : {"f1", "f2"}) outside.File(folder + "/" + name);
    }
    ASSERT_EQ(RunCliOn(tree, {"--quiet", "--jobs", jobs}).status, 0);
    const Census outside_before = outside.TakeCensus();
    for (const std::string& folder : swapped) {
      fs::rename(tree.Path(folder), tree.Path(folder + ".away"));
      tree.Link(folder, outside.Path(folder));
    }
    const CliResult undo = RunCliOn(tree, {"--undo", "--jobs", jobs});
    EXPECT_EQ(outside.TakeCensus(), outside_before);
    EXPECT_EQ(undo.status, 1) << undo.err;
    EXPECT_EQ(undo.out, "");
    EXPECT_EQ(LastLine(undo.err),
              "hankaku-cli: 0 restored, 10 not restored; --undo again tries what was not "
              "restored");
    // The journal is kept for what may still be restored: once the folders
    // are back, the next undo restores them.
    for (const std::string& folder : swapped) {
      fs::remove(tree.Path(folder));
      fs::rename(tree.Path(folder + ".away"), tree.Path(folder));
    }
    const CliResult again = RunCliOn(tree, {"--undo", "--quiet", "--jobs", jobs});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(LastLine(again.err), "hankaku-cli: 10 restored, 0 not restored");
    EXPECT_EQ(outside.TakeCensus(), outside_before);
  }
}

}  // namespace
}  // namespace hankaku
