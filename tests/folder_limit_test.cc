// hankaku-cli on a file system that bears fewer open folders than the
// process may open, as smbnetfs bears 1,024 for all its clients together:
// tests/folder_limit_shim.c refuses each folder opened beyond its limit
// with EMFILE.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

// Runs the shim under a program built with AddressSanitizer too, which
// would rather be loaded first.
std::string AsanOptions() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return (options == nullptr ? std::string() : std::string(options) + ":") +
         "verify_asan_link_order=0";
}

// How many opens the shim refused, in each process that wrote to `log`.
std::vector<long> Refusals(const std::string& log) {
  std::vector<long> counts;
  std::ifstream in(log);
  for (long count; in >> count;) counts.push_back(count);
  return counts;
}

class FolderLimitTest : public ::testing::TestWithParam<unsigned> {};

// Many more folders than the limit, each holding a file: the run lists
// them all (keeping each open until its renames) before it has renamed
// much. No folder is left unread and no rename lost for a refused open;
// the bound is learnt, so the refusals are few, not one per folder.
TEST_P(FolderLimitTest, EveryNameConvertsAndTheBoundIsLearnt) {
  constexpr int kFolders = 30;
  constexpr int kSubfolders = 12;
  constexpr int kLimit = 48;
  TempTree tree;
  std::vector<std::string> converted;
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::string outer = "dir" + std::to_string(folder);
    tree.Folder(FullWidth(outer));
    converted.push_back(outer + "/");
    for (int inner = 0; inner < kSubfolders; ++inner) {
      const std::string sub = "sub" + std::to_string(inner);
      tree.Folder(FullWidth(outer) + "/" + FullWidth(sub));
      tree.File(FullWidth(outer) + "/" + FullWidth(sub) + "/" + FullWidth("file.txt"));
      converted.insert(converted.end(), {outer + "/" + sub + "/", outer + "/" + sub + "/file.txt"});
    }
  }
  std::sort(converted.begin(), converted.end());
  const TempTree log;
  ChildSetup setup;
  setup.environment = {{"LD_PRELOAD", HANKAKU_FOLDER_LIMIT_SHIM},
                       {"HANKAKU_FOLDER_LIMIT", std::to_string(kLimit)},
                       {"HANKAKU_FOLDER_LIMIT_LOG", log.Path("refusals")},
                       {"ASAN_OPTIONS", AsanOptions()}};
  const CliResult result =
      RunCliOn(tree, {"--quiet", "--jobs=" + std::to_string(GetParam())}, RunAs::kCaller, setup);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(tree.Items(), converted);
  const std::vector<long> refusals = Refusals(log.Path("refusals"));
  ASSERT_EQ(refusals.size(), 1u) << "the shim was not loaded";
  EXPECT_GE(refusals[0], 1) << "the limit was never met: the test shows nothing";
  EXPECT_LE(refusals[0], 16) << "a refusal at each folder: the bound was not learnt";
}

INSTANTIATE_TEST_SUITE_P(, FolderLimitTest, ::testing::Values(1u, 4u),
                         [](const auto& info) { return "Jobs" + std::to_string(info.param); });

}  // namespace
}  // namespace hankaku
