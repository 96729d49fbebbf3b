// What two names are the same where a folder ignores case, and how a
// folder that heeds case is told from one that ignores it.
#include "platform/posix_case_folding.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "tests/temp_tree.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

TEST(PosixCaseFoldingTest, UpperCaseIsEachUnitsOwnAfterTheStart) {
  struct Case {
    std::u16string text;
    size_t start;
    std::u16string upper;
  };
  const Case cases[] = {
      {u"/r/abc.txt", 3, u"/r/ABC.TXT"},      // the folder part kept as it is
      {u"ａｂｃ", 0, u"ＡＢＣ"},              // full-width letters too, as exFAT folds them
      {u"café", 0, u"CAFÉ"},                  // and Latin-1's
      {u"ß", 0, u"ß"},                        // no single unit for its upper case: kept
      {u"x\U0001F600y", 0, u"X\U0001F600Y"},  // surrogates untouched
  };
  for (const Case& c : cases) {
    std::u16string text = c.text;
    UpperCase(text, c.start);
    EXPECT_EQ(text, c.upper) << Utf8(c.text);
  }
}

// On an ordinary Linux folder, which heeds case.
TEST(PosixCaseFoldingTest, AFolderThatHeedsCaseIsToldByAnyOfItsNamesWithLetters) {
  TempTree tree;
  tree.File("Ａｂ．txt");
  tree.File("ABC");
  tree.File("abc");  // ABC's other case, another file: only a folder heeding case holds both
  tree.File("１２３");
  const int fd = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const MountKind plain;
  EXPECT_EQ(FolderFoldsCase(fd, plain, u"Ａｂ．txt"), std::optional<bool>(false));
  EXPECT_EQ(FolderFoldsCase(fd, plain, u"ABC"), std::optional<bool>(false));
  EXPECT_EQ(FolderFoldsCase(fd, plain, u"１２３"), std::nullopt);  // no letter to tell by
  EXPECT_EQ(FolderFoldsCase(fd, plain, u"gone"), std::nullopt);
  MountKind fat;
  fat.folds_case = true;
  EXPECT_EQ(FolderFoldsCase(fd, fat, u"１２３"), std::optional<bool>(true));
  close(fd);
}

}  // namespace
}  // namespace hankaku
