// The engine over the real Win32 file system. Under Wine, scripts/test.sh
// maps the drive X: to an empty folder of the test prefix.
#include "platform/win32_file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dry_run_file_system.h"
#include "engine/run_conversion.h"
#include "platform/wide_text.h"
#include "platform/win32_wine.h"
#include "tests/recording_reporter.h"
#include "tests/tree_run_test.h"
#include "tests/win32_temp_tree.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

using Win32RunTest = TreeRunTest<Win32TempTree, Win32FileSystem>;

TEST_F(Win32RunTest, ConvertsATreeInOrderAndASecondRunHasNothingToDo) {
  tree_.Folder("ＡＢＣ");
  tree_.File("ＡＢＣ\\ｘ．ｔｘｔ");
  tree_.File("ｍｅｍｏ（１）．ｔｘｔ");
  EXPECT_EQ(Run().status, RunStatus::kCompleted);
  EXPECT_EQ(reporter_.lines, (Lines{"R\\ＡＢＣ\\x.txt", "R\\ABC", "R\\memo（1）.txt"}));
  EXPECT_EQ(tree_.Items(), (Lines{"ABC\\", "ABC\\x.txt", "memo（1）.txt"}));

  EXPECT_EQ(Run().tally.renamed, 0u);
  EXPECT_TRUE(reporter_.lines.empty());
}

// Win32 names are compared without case: ａ becomes a, which A already is.
TEST_F(Win32RunTest, ANameTakenInAnotherCaseIsNeverReplaced) {
  tree_.Folder("Ｂ");
  tree_.File("Ｂ\\inside", "in Ｂ");
  tree_.Folder("b");
  tree_.File("ａ", "full-width a");
  tree_.File("A", "ascii A");
  tree_.File("ｃ", "file c");
  tree_.Folder("C");
  const RunSummary summary = Run();
  std::sort(reporter_.lines.begin(), reporter_.lines.end());
  EXPECT_EQ(reporter_.lines,
            (Lines{"failed R\\Ｂ -> R\\B: already exists", "failed R\\ａ -> R\\a: already exists",
                   "failed R\\ｃ -> R\\c: already exists"}));
  EXPECT_EQ(summary.tally.failed, 3u);
  EXPECT_EQ(tree_.Items(), (Lines{"A", "C\\", "b\\", "Ｂ\\", "Ｂ\\inside", "ａ", "ｃ"}));
}

// Win32 drops dots and spaces at the end of a path and refuses '"', so these
// names would be stored differently or not at all; the middle one is fine.
TEST_F(Win32RunTest, NamesWin32WouldChangeOrRefuseAreNotRenamed) {
  tree_.File("ｍｅｍｏ　");
  tree_.File("ｎｏｔｅ．");
  tree_.File("ｑ＂ｑ");
  tree_.File("ａ．ｂ");
  Run();
  std::sort(reporter_.lines.begin(), reporter_.lines.end());
  EXPECT_EQ(reporter_.lines, (Lines{"R\\a.b", "failed R\\ｍｅｍｏ　 -> R\\memo : name not allowed",
                                    "failed R\\ｎｏｔｅ． -> R\\note.: name not allowed",
                                    "failed R\\ｑ＂ｑ -> R\\q\"q: name not allowed"}));
  EXPECT_EQ(tree_.Items(), (Lines{"a.b", "ｍｅｍｏ　", "ｎｏｔｅ．", "ｑ＂ｑ"}));
}

// A drive's root: "X:\" is joined as "X:\\name", and a bare "X:" is the
// root "X:\" too, not the drive's current folder.
TEST_F(Win32RunTest, DriveRootsAreAddressedWithABackslash) {
  struct Case {
    std::string folder;
    std::string joined;
  };
  for (const Case& drive : {Case{"X:\\", "X:\\\\"}, Case{"X:", "X:\\"}}) {
    SCOPED_TRACE(drive.folder);
    Win32TempTree root("X:\\");
    root.Folder("current");
    root.File("current\\ｉｎｎｅｒ");
    root.File("ｔｏｐ");
    ASSERT_TRUE(SetCurrentDirectoryW(L"X:\\current"));
    Run(root, drive.folder);
    ASSERT_TRUE(SetCurrentDirectoryW(L"C:\\"));
    EXPECT_EQ(reporter_.lines, (Lines{drive.joined + "current\\inner", drive.joined + "top"}));
    EXPECT_EQ(root.Items(), (Lines{"current\\", "current\\inner", "top"}));
  }
}

TEST(Win32DriveRootTest, TheInitialFolderCGivesPathsThatBeginWithTwoBackslashes) {
  Win32TempTree tree;  // beneath the temporary folder on C:
  ASSERT_EQ(tree.root().substr(0, 3), "C:\\");
  tree.Folder("ＤＩＲ");
  Win32FileSystem real;
  DryRunFileSystem dry(real);  // the whole drive is read; nothing is renamed
  RecordingReporter reporter;
  EXPECT_EQ(RunConversion(u"C:\\", dry, reporter).status, RunStatus::kCompleted);
  const std::string expected = "C:\\\\" + tree.root().substr(3) + "\\DIR";
  EXPECT_NE(std::find(reporter.lines.begin(), reporter.lines.end(), expected), reporter.lines.end())
      << expected;
  for (const std::string& line : reporter.lines) EXPECT_EQ(line.substr(0, 4), "C:\\\\") << line;
  EXPECT_EQ(tree.Items(), Lines{"ＤＩＲ\\"});
}

// Paths are never cut to fit MAX_PATH: what would not fit is skipped whole.
TEST_F(Win32RunTest, PathsBeyondMaxPathAreSkipped) {
  // A chain of folders down to one whose path is 255 units long, the longest
  // that Win32 lists: its items may have names of up to 3 units.
  const std::string deep = tree_.FolderOfLength(255);
  ASSERT_EQ(Utf16(tree_.Path(deep)).size(), 255u);
  tree_.Folder(deep + "\\ｂｉｇｄ");
  tree_.File(deep + "\\ｂｉｇｄ\\ｆ");
  tree_.File(deep + "\\ｆｉｔ");    // a path of 259 units
  tree_.File(deep + "\\ｆｉｌｅ");  // 260 units
  tree_.File("ｎｅａｒ");

  const RunSummary summary = Run();
  EXPECT_EQ(summary.tally.skipped, 2u);
  EXPECT_EQ(reporter_.lines,
            (Lines{"skipped R\\" + deep + " / ｂｉｇｄ", "skipped R\\" + deep + " / ｆｉｌｅ",
                   "R\\" + deep + "\\fit", "R\\near"}));
  Lines items = {"near"};
  for (size_t end = deep.find('\\'); end != std::string::npos; end = deep.find('\\', end + 1)) {
    items.push_back(deep.substr(0, end + 1));  // the levels above
  }
  for (const char* item : {"\\", "\\fit", "\\ｂｉｇｄ\\", "\\ｂｉｇｄ\\ｆ", "\\ｆｉｌｅ"}) {
    items.push_back(deep + item);
  }
  std::sort(items.begin(), items.end());
  EXPECT_EQ(tree_.Items(), items);
}

// Reads the real file system, records which folders are listed, and renames
// nothing.
class ListingRecorder final : public FileSystem {
 public:
  PathSyntax syntax() const override { return real_.syntax(); }
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override {
    listed.push_back(Utf8(path));
    return real_.ListFolder(path, in, visitor);
  }
  FsError Rename(FolderRef, const char16_t*, const char16_t*, size_t) override {
    return FsError::kAccessDenied;
  }
  bool Exists(FolderRef in, const char16_t* path) override { return real_.Exists(in, path); }
  void ReleaseFolder(KeptFolder kept) override { real_.ReleaseFolder(kept); }

  Lines listed;

 private:
  Win32FileSystem real_;
};

// A user's profile holds linked folders: under Wine its Desktop, Documents
// and the like link to $HOME; on Windows the old names such as "Application
// Data" are junctions.
TEST(Win32ReparsePointTest, LinkedFoldersAreListedAsLinksAndNeverDescended) {
  wchar_t profile[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"USERPROFILE", profile, MAX_PATH), 0u);
  struct Collect final : FolderVisitor {
    void Visit(const FolderItem& item) override {
      if (item.is_link) links.push_back(Utf8(item.name) + (item.is_folder ? "\\" : ""));
    }
    Lines links;
  } collect;
  Win32FileSystem fs;
  ASSERT_EQ(fs.ListFolder(AsUtf16(profile), {}, collect).error, FsError::kNone);
  ASSERT_FALSE(collect.links.empty()) << "no linked folder in the profile";
  const std::string prefix = Utf8(AsUtf16(profile)) + "\\";
  for (const std::string& link : collect.links) EXPECT_TRUE(link.ends_with("\\")) << link;

  ListingRecorder recorder;
  RecordingReporter reporter;
  RunConversion(AsUtf16(profile), recorder, reporter);
  for (const std::string& link : collect.links) {
    for (const std::string& listed : recorder.listed) {
      EXPECT_FALSE((listed + "\\").starts_with(prefix + link)) << listed;
    }
  }
  EXPECT_GT(recorder.listed.size(), 1u);  // the profile's other folders are read
}

TEST(Win32FileSystemTest, ListingFailuresAndAnEmptyDriveRoot) {
  Win32TempTree tree;
  tree.File("file");
  struct Count final : FolderVisitor {
    void Visit(const FolderItem&) override { ++items; }
    int items = 0;
  } count;
  Win32FileSystem fs;
  EXPECT_EQ(fs.ListFolder(Utf16(tree.Path("none")).c_str(), {}, count).error, FsError::kNotFound);
  EXPECT_NE(fs.ListFolder(Utf16(tree.Path("file")).c_str(), {}, count).error, FsError::kNone);
  EXPECT_TRUE(fs.Exists({}, Utf16(tree.Path("file")).c_str()));
  EXPECT_FALSE(fs.Exists({}, Utf16(tree.Path("none")).c_str()));

  Win32TempTree drive("X:\\");  // empty: a root lists no "." and ".."
  EXPECT_EQ(fs.ListFolder(u"X:", {}, count).error, FsError::kNone);
  EXPECT_EQ(count.items, 0);
}

// The dry run's key for a name is Windows' own comparison without case: each
// unit folds to one that CompareStringOrdinal finds equal, and ASCII and
// full-width letters fold to their upper case, never to each other.
TEST(Win32FileSystemTest, FoldedNamesCompareAsWindowsComparesThem) {
  Win32FileSystem fs;
  for (char32_t unit = 1; unit < 0x10000; ++unit) {
    if (unit >= 0xD800 && unit < 0xE000) continue;  // surrogates come in pairs
    std::u16string folded(1, static_cast<char16_t>(unit));
    fs.FoldCase(folded);
    ASSERT_EQ(folded.size(), 1u);
    const wchar_t original = static_cast<wchar_t>(unit);
    ASSERT_EQ(CompareStringOrdinal(&original, 1, AsWide(folded.c_str()), 1, TRUE), CSTR_EQUAL)
        << std::hex << static_cast<unsigned>(unit);
  }
  std::u16string path = u"C:\\Dir\\ａｂｃ abc ＡＢＣ";
  fs.FoldCase(path);
  EXPECT_EQ(path, u"C:\\DIR\\ＡＢＣ ABC ＡＢＣ");
}

// Wine's guard for names Linux would cut: 255 bytes of UTF-8, a pair of
// surrogates four of them, an unpaired one the three of U+FFFD.
TEST(Win32FileSystemTest, NamesThatFitLinuxAreThoseOfAtMost255BytesOfUtf8) {
  struct Case {
    std::u16string name;
    bool fits;
  };
  const std::u16string pair = u"\U0001F600";
  std::u16string pairs;
  for (int i = 0; i < 63; ++i) pairs += pair;  // 252 bytes
  const Case cases[] = {
      {std::u16string(255, u'a'), true},
      {std::u16string(256, u'a'), false},
      {std::u16string(127, u'\u00E9') + u"a", true},
      {std::u16string(128, u'\u00E9'), false},
      {std::u16string(85, u'\u3042'), true},
      {std::u16string(86, u'\u3042'), false},
      {pairs + u"abc", true},
      {pairs + pair, false},
      {pairs + std::u16string(1, char16_t{0xD800}), true},
      {pairs + std::u16string(1, char16_t{0xD800}) + u"a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.size());
    EXPECT_EQ(FitsLinuxName(c.name), c.fits);
  }
}

// The command line's file system: the engine's paths begin as the user typed
// the folder, and Win32 gets the extended path in their place. Shares are
// tried here, as Wine reaches none.
TEST(Win32FileSystemTest, PathsAsTypedReachWin32ThroughTheExtendedFolder) {
  struct Case {
    std::u16string shown, extended, path, win32;
    size_t capacity;
  };
  const Case cases[] = {
      {u"\\\\server\\share", u"\\\\?\\UNC\\server\\share", u"\\\\server\\share\\a\\b",
       u"\\\\?\\UNC\\server\\share\\a\\b", 32767 - 6},
      {u"//server/share/x", u"\\\\?\\UNC\\server\\share\\x", u"//server/share/x\\n",
       u"\\\\?\\UNC\\server\\share\\x\\n", 32767 - 6},
      {u"C:", u"\\\\?\\C:\\work", u"C:name", u"\\\\?\\C:\\work\\name", 32767 - 10},
      {u"C:", u"\\\\?\\C:\\work", u"C:", u"\\\\?\\C:\\work", 32767 - 10},
      {u"\\", u"\\\\?\\C:\\", u"\\a", u"\\\\?\\C:\\a", 32767 - 6},
      {u"a", u"\\\\?\\C:\\work\\a", u"a\\b", u"\\\\?\\C:\\work\\a\\b", 32767 - 12},
      {u"\\\\?\\C:\\a", u"\\\\?\\C:\\a", u"\\\\?\\C:\\a\\b", u"\\\\?\\C:\\a\\b", 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.path));
    Win32FileSystem fs;
    fs.ReachThrough(c.shown, c.extended);
    std::u16string buffer;
    EXPECT_EQ(AsUtf16(fs.Win32Path(c.path.c_str(), buffer)), c.win32);
    EXPECT_EQ(fs.syntax().capacity, c.capacity);
  }
  Win32FileSystem dialog;  // paths as they are, within MAX_PATH
  std::u16string buffer;
  EXPECT_EQ(AsUtf16(dialog.Win32Path(u"C:name", buffer)), std::u16string(u"C:name"));
  EXPECT_EQ(dialog.syntax().capacity, size_t{MAX_PATH});
}

}  // namespace
}  // namespace hankaku
