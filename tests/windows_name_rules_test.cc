// The names Windows refuses, as a rule: one table for the Windows build and
// for Linux on the file systems that Windows reads.
#include "platform/windows_name_rules.h"

#include <gtest/gtest.h>

#include "tests/test_text.h"

namespace hankaku {
namespace {

TEST(WindowsNameRulesTest, RefusedAndAllowedNames) {
  const char* const refused[] = {
      // Devices, in any case, alone or before an extension.
      "CON", "con", "Con.txt", "PRN", "AUX.tar.gz", "NUL", "nul.", "COM1", "com9.log", "LPT1",
      "lpt9", "COM¹", "COM²", "LPT³.txt", "CON .txt", "NUL  ", "CONIN$", "conout$", "CONOUT$.txt",
      "conin$ .log", "cOm3.txt",
      // What Win32 would store under another name, or not at all.
      "memo ", "note.", "..", "q\"q", "a<b", "a>b", "a:b", "a/b", "a\\b", "a|b", "a?b", "a*b",
      "tab\there", "\x01", ""};
  const char* const allowed[] = {
      "CONSOLE",       "CON1",  "NUL_",      "COM10",   "COM0", "LPT",     "COM",
      "AUXILIARY.txt", "xCON",  "CON-1.txt", ".CON",    "a.b",  " lead",   "memo（1）",
      "COM⁴",          "CONIN", "CONOUT",    "CONIN$$", "CON$", "$CONIN$", "COMA"};
  for (const char* name : refused) {
    EXPECT_EQ(WindowsNameRefusal(Utf16(name)), FsError::kInvalidName) << name;
  }
  for (const char* name : allowed)
    EXPECT_EQ(WindowsNameRefusal(Utf16(name)), FsError::kNone) << name;
}

}  // namespace
}  // namespace hankaku
