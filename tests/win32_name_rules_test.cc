// The names Windows refuses, as the dialog's and the command line's rename
// passes meet them on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32_file_system.h"
#include "tests/test_text.h"
#include "tests/tree_run_test.h"
#include "tests/win32_temp_tree.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

// The dialog's file system hands Win32 plain paths, the command line's
// reaches the folder through "\\?\", where Win32 itself would make a device
// name without complaint: the same names must be refused by both.
enum class Program { kDialog, kCommandLine };

class Win32ReservedNameTest : public TreeRunTest<Win32TempTree, Win32FileSystem>,
                              public ::testing::WithParamInterface<Program> {
 protected:
  void SetUp() override {
    if (GetParam() == Program::kCommandLine) {
      fs_.ReachThrough(Utf16(tree_.root()), u"\\\\?\\" + Utf16(tree_.root()));
    }
  }
};

// ＣＯＮ．ｔｘｔ would become CON.txt, the console device; ＣＯＮＩＮ＄ would
// become CONIN$, the console's input.
TEST_P(Win32ReservedNameTest, RenamesRefuseDeviceNames) {
  for (const char* name :
       {"ＣＯＮ．ｔｘｔ", "ｎｕｌ", "ＣＯＭ¹", "ｌｐｔ９．ｌｏｇ", "ＡＵＸ", "ＣＯＮＩＮ＄",
        "ｃｏｎｏｕｔ＄．ｔｘｔ", "ＣＯＮＳＯＬＥ", "ＣＯＮ１", "ＮＵＬ＿", "ＣＯＮＩＮ"}) {
    tree_.File(name);
  }
  tree_.Folder("ＰＲＮ");
  tree_.File("ＰＲＮ\\ｉｎｓｉｄｅ");
  const RunSummary summary = Run();
  std::sort(reporter_.lines.begin(), reporter_.lines.end());
  EXPECT_EQ(reporter_.lines,
            (Lines{"R\\CON1", "R\\CONIN", "R\\CONSOLE", "R\\NUL_", "R\\ＰＲＮ\\inside",
                   "failed R\\ＡＵＸ -> R\\AUX: name not allowed",
                   "failed R\\ＣＯＭ¹ -> R\\COM¹: name not allowed",
                   "failed R\\ＣＯＮ．ｔｘｔ -> R\\CON.txt: name not allowed",
                   "failed R\\ＣＯＮＩＮ＄ -> R\\CONIN$: name not allowed",
                   "failed R\\ＰＲＮ -> R\\PRN: name not allowed",
                   "failed R\\ｃｏｎｏｕｔ＄．ｔｘｔ -> R\\conout$.txt: name not allowed",
                   "failed R\\ｌｐｔ９．ｌｏｇ -> R\\lpt9.log: name not allowed",
                   "failed R\\ｎｕｌ -> R\\nul: name not allowed"}));
  EXPECT_EQ(summary.tally.failed, 8u);
  EXPECT_EQ(tree_.Items(), (Lines{"CON1", "CONIN", "CONSOLE", "NUL_", "ＡＵＸ", "ＣＯＭ¹",
                                  "ＣＯＮ．ｔｘｔ", "ＣＯＮＩＮ＄", "ＰＲＮ\\", "ＰＲＮ\\inside",
                                  "ｃｏｎｏｕｔ＄．ｔｘｔ", "ｌｐｔ９．ｌｏｇ", "ｎｕｌ"}));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Win32ReservedNameTest,
                         ::testing::Values(Program::kDialog, Program::kCommandLine),
                         [](const ::testing::TestParamInfo<Program>& info) {
                           return info.param == Program::kDialog ? "Dialog" : "CommandLine";
                         });

}  // namespace
}  // namespace hankaku
