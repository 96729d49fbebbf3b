// The names Windows refuses, as a rule and as the dialog's rename pass
// meets it on disk.
#include "platform/win32_name_rules.h"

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

// Only the part before the first dot decides whether a name is a device, with spaces at its end
// ignored: "AUX.tar.gz" and "CON .txt" are refused, ".CON" and "CON-1.txt" are not. The number
// must be a single digit from 1 to 9 or a superscript ¹, ² or ³, so COM0, COM10 and COM⁴ pass.
TEST(Win32NameRulesTest, RefusedAndAllowedNames) {
  const char* const refused[] = {
      // Devices, in any case, alone or before an extension.
      "CON", "con", "Con.txt", "PRN", "AUX.tar.gz", "NUL", "nul.", "COM1", "com9.log", "LPT1",
      "lpt9", "COM¹", "COM²", "LPT³.txt", "CON .txt", "NUL  ",
      // What Win32 would store under another name, or not at all.
      "memo ", "note.", "..", "q\"q", "a<b", "a>b", "a:b", "a/b", "a\\b", "a|b", "a?b", "a*b",
      "tab\there", "\x01", ""};
  const char* const allowed[] = {"CONSOLE", "CON1", "NUL_",          "COM10",     "COM0",
                                 "LPT",     "COM",  "AUXILIARY.txt", "xCON",      "CON-1.txt",
                                 ".CON",    "a.b",  " lead",         "memo（1）", "COM⁴"};
  for (const char* name : refused) {
    EXPECT_EQ(Win32NameRefusal(Utf16(name)), FsError::kInvalidName) << name;
  }
  for (const char* name : allowed) EXPECT_EQ(Win32NameRefusal(Utf16(name)), FsError::kNone) << name;
  // Asked directly, the device rule must ignore mixed case, and must reject a letter where the
  // digit belongs.
  EXPECT_TRUE(IsReservedDeviceName(u"cOm3.txt"));
  EXPECT_FALSE(IsReservedDeviceName(u"COMA"));
}

using Win32ReservedNameTest = TreeRunTest<Win32TempTree, Win32FileSystem>;

// The dialog's run: ＣＯＮ．ｔｘｔ would become CON.txt, the console device.
TEST_F(Win32ReservedNameTest, TheDialogsRenamePassRefusesDeviceNames) {
  // In full width these are ordinary names that can be created; only the converted name is a
  // device. The last three convert to names that merely resemble devices and must be renamed.
  for (const char* name : {"ＣＯＮ．ｔｘｔ", "ｎｕｌ", "ＣＯＭ¹", "ｌｐｔ９．ｌｏｇ", "ＡＵＸ",
                           "ＣＯＮＳＯＬＥ", "ＣＯＮ１", "ＮＵＬ＿"}) {
    tree_.File(name);
  }
  // A refused folder must not keep its contents from being converted: `inside` is renamed although
  // ＰＲＮ stays.
  tree_.Folder("ＰＲＮ");
  tree_.File("ＰＲＮ\\ｉｎｓｉｄｅ");
  const RunSummary summary = Run();
  // Sorting frees the comparison from the order in which the run met the items.
  std::sort(reporter_.lines.begin(), reporter_.lines.end());
  EXPECT_EQ(reporter_.lines, (Lines{"R\\CON1", "R\\CONSOLE", "R\\NUL_", "R\\ＰＲＮ\\inside",
                                    "failed R\\ＡＵＸ -> R\\AUX: name not allowed",
                                    "failed R\\ＣＯＭ¹ -> R\\COM¹: name not allowed",
                                    "failed R\\ＣＯＮ．ｔｘｔ -> R\\CON.txt: name not allowed",
                                    "failed R\\ＰＲＮ -> R\\PRN: name not allowed",
                                    "failed R\\ｌｐｔ９．ｌｏｇ -> R\\lpt9.log: name not allowed",
                                    "failed R\\ｎｕｌ -> R\\nul: name not allowed"}));
  // Five files and the folder ＰＲＮ.
  EXPECT_EQ(summary.tally.failed, 6u);
  // The disk must agree with the report: refused items are still there under their old names.
  EXPECT_EQ(tree_.Items(), (Lines{"CON1", "CONSOLE", "NUL_", "ＡＵＸ", "ＣＯＭ¹", "ＣＯＮ．ｔｘｔ",
                                  "ＰＲＮ\\", "ＰＲＮ\\inside", "ｌｐｔ９．ｌｏｇ", "ｎｕｌ"}));
}

}  // namespace
}  // namespace hankaku
