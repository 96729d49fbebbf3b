// The words of printed commands, shell by shell. That bash, cmd and
// PowerShell read them back as the folder is shown end to end by the CLI
// tests; these show the forms.
#include "cli/pastable_command.h"

#include <gtest/gtest.h>

#include "tests/test_text.h"

namespace hankaku {
namespace {

TEST(PastableCommandTest, PosixWordsQuotePrintableTextAndEscapeTheRestAsBytes) {
  const struct {
    std::u16string folder;
    std::string word;
  } cases[] = {
      {u"/tmp/plain dir", "'/tmp/plain dir'"},
      {u"/it's", "'/it'\\''s'"},
      {u"/a\nb\tc\rd", "'/a'$'\\n''b'$'\\t''c'$'\\r''d'"},
      {u"/a\\nb", "'/a\\nb'"},                           // a backslash is printable text
      {u"/x\xdc95\xdcf1", "'/x'$'\\x95\\xf1'"},          // bytes that are not UTF-8
      {u"/\u202etxt", "'/'$'\\xe2\\x80\\xae''txt'"},     // shown escaped: as its bytes
      {u"/\x1b\x7f\x85", "'/'$'\\x1b\\x7f\\xc2\\x85'"},  // C0, DEL, C1
      {u"/\xd83d\xde00", "'/\xf0\x9f\x98\x80'"},         // a pair is one printable character
      {u"", "''"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8(PosixShellWord(c.folder)), c.word) << c.word;
}

TEST(PastableCommandTest, WindowsCommandsSurviveCmdAndPowerShell) {
  const struct {
    std::u16string folder;
    std::string command;
  } cases[] = {
      {u"C:\\f\\rel", "hankaku-cli --undo \"C:\\f\\rel\""},
      // cmd hands "S:\" over as S:" ; a doubled backslash is one.
      {u"S:\\", "hankaku-cli --undo \"S:\\\\\""},
      {u"C:\\f\\cdonly\\", "hankaku-cli --undo \"C:\\f\\cdonly\\\\\""},
      {u"C:\\a b & c ^ (d)", "hankaku-cli --undo \"C:\\a b & c ^ (d)\""},
      // cmd expands %NAME% even in quotes, and no name holds a quote.
      {u"C:\\100%PATH%",
       "hankaku-cli --undo \"C:\\100\"%\"PATH\"%\"\" (cmd), "
       "hankaku-cli --undo \"C:\\100%PATH%\" (PowerShell)"},
      {u"X:\\%a\\",
       "hankaku-cli --undo \"X:\\\\\"%\"a\\\\\" (cmd), "
       "hankaku-cli --undo \"X:\\%a\\\\\" (PowerShell)"},
      // PowerShell expands $ and ` in double quotes: single quotes for it.
      {u"C:\\$Recycle.Bin\\it's",
       "hankaku-cli --undo \"C:\\$Recycle.Bin\\it's\" (cmd), "
       "hankaku-cli --undo 'C:\\$Recycle.Bin\\it''s' (PowerShell)"},
      {u"C:\\`\u2019\u201c",
       "hankaku-cli --undo \"C:\\`\u2019\u201c\" (cmd), "
       "hankaku-cli --undo 'C:\\`\u2019\u2019\u201c' (PowerShell)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8(PastableCommand(u"--undo", c.folder, u'\\')), c.command);
  }
  EXPECT_EQ(Utf8(PastableCommand(u"", u"/x", u'/')), "hankaku-cli '/x'");
  EXPECT_EQ(Utf8(PastableCommand(u"--kana -j 2", u"/x", u'/')), "hankaku-cli --kana -j 2 '/x'");
}

}  // namespace
}  // namespace hankaku
