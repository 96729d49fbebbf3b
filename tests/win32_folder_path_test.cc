// FOLDER as users type it at a Windows prompt, resolved against a known
// current folder: the text printed paths begin with, and the extended path
// every Win32 call is given.
#include "platform/win32_folder_path.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/wide_text.h"
#include "tests/test_text.h"
#include "tests/win32_temp_tree.h"

namespace hankaku {
namespace {

// Runs the test's body in `folder` as the current folder, and in C:\ after.
class InFolder {
 public:
  // The current folder belongs to the whole process, so a body reads relative paths correctly only
  // while this object lives. A failed switch is recorded, but the body still runs.
  explicit InFolder(const std::string& folder) {
    EXPECT_TRUE(SetCurrentDirectoryW(AsWide(Utf16(folder).c_str())));
  }
  // Windows won't remove a folder that is a process's current one. The test declares this object
  // after its tree, so it is destroyed first and the tree can then delete the folder.
  ~InFolder() { SetCurrentDirectoryW(L"C:\\"); }
};

TEST(Win32FolderPathTest, EveryFormResolvesAsWindowsResolvesIt) {
  Win32TempTree tree;  // beneath the temporary folder on C:
  tree.Folder("here");
  const std::string here = tree.Path("here");  // C:\...\here
  const std::string parent = tree.root();
  // The rows such as "\a", "/" and "C:a" expect drive C, which holds only if the temporary folder
  // lies there.
  ASSERT_EQ(here.substr(0, 3), "C:\\");
  std::string slashed = here;
  ReplaceAll(slashed, "\\", "/");
  const InFolder in(here);

  struct Case {
    std::string typed, shown, extended;
  };
  // `shown` keeps the typed form, relative or with slashes, less its final separators; `extended`
  // is absolute with backslashes. So "a\..\b" is shown unchanged but reaches here\b, and a root
  // keeps its separator: "C:/" gives "C:\", since "C:" alone means the drive's current folder.
  const Case cases[] = {
      {here, here, "\\\\?\\" + here},
      {here + "\\\\", here, "\\\\?\\" + here},
      {slashed + "/", slashed, "\\\\?\\" + here},
      {".", ".", "\\\\?\\" + here},
      {".\\a", ".\\a", "\\\\?\\" + here + "\\a"},
      {"a", "a", "\\\\?\\" + here + "\\a"},
      {"a/", "a", "\\\\?\\" + here + "\\a"},
      {"a\\..\\b", "a\\..\\b", "\\\\?\\" + here + "\\b"},
      {"..\\a", "..\\a", "\\\\?\\" + parent + "\\a"},
      {"\\a", "\\a", "\\\\?\\C:\\a"},
      {"\\", "\\", "\\\\?\\C:\\"},
      {"/", "\\", "\\\\?\\C:\\"},
      {"C:a", "C:a", "\\\\?\\" + here + "\\a"},  // the drive's current folder
      {"C:", "C:", "\\\\?\\" + here},
      {"c:", "c:", "\\\\?\\" + here},
      {"C:\\", "C:\\", "\\\\?\\C:\\"},
      {"C:/", "C:\\", "\\\\?\\C:\\"},
      {"C:\\a.", "C:\\a.", "\\\\?\\C:\\a"},  // Windows drops a final dot
      // cmd passes `"C:\my folder\"` on as `C:\my folder"`.
      {"C:\\my folder\"", "C:\\my folder", "\\\\?\\C:\\my folder"},
      {"\\\\server\\share\\a", "\\\\server\\share\\a", "\\\\?\\UNC\\server\\share\\a"},
      {"\\\\server\\share\\", "\\\\server\\share", "\\\\?\\UNC\\server\\share"},
      {"//server/share/a/", "//server/share/a", "\\\\?\\UNC\\server\\share\\a"},
      {"\\\\?\\C:\\a", "\\\\?\\C:\\a", "\\\\?\\C:\\a"},
      {"\\\\?\\C:\\a\\", "\\\\?\\C:\\a", "\\\\?\\C:\\a"},
      {"\\\\?\\C:\\", "\\\\?\\C:\\", "\\\\?\\C:\\"},
      {"\\\\?\\UNC\\server\\share\\a", "\\\\?\\UNC\\server\\share\\a",
       "\\\\?\\UNC\\server\\share\\a"},
      {"\\\\.\\C:\\a", "\\\\.\\C:\\a", "\\\\?\\C:\\a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Win32Folder folder;
    // A refused row ends the test here, because the texts compared below would mean nothing.
    ASSERT_TRUE(ResolveWin32Folder(Utf16(c.typed), folder));
    EXPECT_EQ(Utf8(folder.shown), c.shown);
    EXPECT_EQ(Utf8(folder.extended), c.extended);
  }
}

// Some refusals are near neighbours of accepted forms: "C:" resolves but "\\?\C:" doesn't, as an
// extended path knows no current folder; "\\.\C:\a" resolves but a pipe doesn't. A server needs a
// share that isn't empty, and a colon may only follow the drive letter.
TEST(Win32FolderPathTest, TextsThatNameNoFolderAreRefused) {
  for (const char* typed : {"", "\"", "a*b", "C:\\a?b", "C:\\a|b", "C:\\a<b>", "a\tb", "C:\\a:b",
                            "\\\\", "\\\\server", "\\\\server\\", "\\\\server\\\\share", "\\\\?\\",
                            "\\\\?\\C:", "\\\\?\\C:\\a*", "\\\\?\\UNC\\server", "\\\\.\\pipe\\x"}) {
    SCOPED_TRACE(typed);
    Win32Folder folder;
    EXPECT_FALSE(ResolveWin32Folder(Utf16(typed), folder)) << Utf8(folder.extended);
  }
}

// Resolving works on the text alone, so it succeeds even for a file or a missing path;
// CheckWin32Folder is what looks at the disk. A missing last part and a missing parent must both
// give kNotFound, though Windows has separate error codes for them.
TEST(Win32FolderPathTest, OnlyAFolderThatIsThereIsAFolder) {
  Win32TempTree tree;
  tree.Folder("dir");
  tree.File("file");
  struct Case {
    std::string typed;
    FsError expected;
  };
  for (const Case& c :
       {Case{tree.Path("dir"), FsError::kNone}, Case{tree.root(), FsError::kNone},
        Case{tree.Path("file"), FsError::kNotAFolder}, Case{tree.Path("none"), FsError::kNotFound},
        Case{tree.Path("none\\deeper"), FsError::kNotFound}}) {
    SCOPED_TRACE(c.typed);
    Win32Folder folder;
    ASSERT_TRUE(ResolveWin32Folder(Utf16(c.typed), folder));
    EXPECT_EQ(CheckWin32Folder(folder), c.expected);
  }
}

}  // namespace
}  // namespace hankaku
