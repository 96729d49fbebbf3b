// A folder put in place of one the run listed and has not yet visited: the
// run must rename nothing in it, under Wine from the Linux side (a link)
// and from a second Windows process (another folder moved in), and a folder
// the run works in cannot be moved away meanwhile.
#include "tests/win32_folder_swap.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/run_conversion.h"
#include "platform/win32_file_system.h"
#include "platform/win32_wine.h"
#include "tests/recording_reporter.h"
#include "tests/test_text.h"
#include "tests/win32_temp_tree.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

// When a swap comes: just before the folder is listed, or once it is
// listed and kept, just before the first rename in it.
enum class SwapMoment { kBeforeListing, kBeforeRenames };

// The Win32 file system, which calls `swap` once, at `moment` for the
// folder `when`; one thread, so the moment is the same at every run.
class SwapDuringRun final : public FileSystem {
 public:
  SwapDuringRun(std::u16string when, SwapMoment moment, std::function<void()> swap)
      : when_(std::move(when)), moment_(moment), swap_(std::move(swap)) {}

  PathSyntax syntax() const override { return real_.syntax(); }
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override {
    if (moment_ == SwapMoment::kBeforeListing && path == when_) Swap();
    return real_.ListFolder(path, in, visitor);
  }
  FsError Rename(FolderRef in, const char16_t* from, const char16_t* to, size_t name_pos) override {
    if (moment_ == SwapMoment::kBeforeRenames &&
        std::u16string_view(from, name_pos) == when_ + u'\\') {
      Swap();
    }
    return real_.Rename(in, from, to, name_pos);
  }
  bool Exists(FolderRef in, const char16_t* path) override { return real_.Exists(in, path); }
  FsError CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                      size_t name_pos) override {
    return real_.CheckRename(in, from, to, name_pos);
  }
  void FoldCase(std::u16string& path) const override { real_.FoldCase(path); }
  void ReleaseFolder(KeptFolder kept) override { real_.ReleaseFolder(kept); }

  bool swapped() const { return swapped_; }

 private:
  void Swap() {
    if (swapped_) return;
    swapped_ = true;
    swap_();
  }

  Win32FileSystem real_;
  const std::u16string when_;
  const SwapMoment moment_;
  const std::function<void()> swap_;
  bool swapped_ = false;
};

class Win32FolderSwapTest : public ::testing::Test {
 protected:
  Win32FolderSwapTest() {
    // FOLDER is "in"; its folder ｓｗａｐ is listed last, after ｆｉｒｓｔ
    // has been converted. "outside" holds the same names.
    for (const char* folder : {"in", "in\\ｆｉｒｓｔ", "in\\ｓｗａｐ", "outside"}) {
      tree_.Folder(folder);
    }
    for (const char* file : {"in\\ｆｉｒｓｔ\\ｆ１", "in\\ｓｗａｐ\\ｆ１", "in\\ｓｗａｐ\\ｆ２",
                             "outside\\ｆ１", "outside\\ｆ２"}) {
      tree_.File(file);
    }
  }

  // Runs on "in", swapping ｓｗａｐ with `swap` at `moment`.
  RunSummary RunWithSwap(const std::function<void()>& swap,
                         SwapMoment moment = SwapMoment::kBeforeListing) {
    SwapDuringRun fs(Utf16(tree_.Path("in\\ｓｗａｐ")), moment, swap);
    const RunSummary summary = RunConversion(Utf16(tree_.Path("in")).c_str(), fs, reporter_);
    EXPECT_TRUE(fs.swapped());
    reporter_.Abbreviate(tree_.Path("in"), "R");
    return summary;
  }

  // Runs with ｓｗａｐ replaced at `moment` by a Linux link to "outside",
  // and checks that nothing there was renamed, the link itself included
  // (under Wine its rename would move the folder it points to); what the
  // run says of the folder's contents is `refused`.
  void SwapForLinkAt(SwapMoment moment, const Lines& refused) {
    const RunSummary summary = RunWithSwap(
        [this] {
          EXPECT_TRUE(SwapForLinuxLink(tree_.Path("in\\ｓｗａｐ"), tree_.Path("away"),
                                       tree_.Path("outside")));
        },
        moment);
    EXPECT_EQ(summary.status, RunStatus::kCompleted);
    Lines expected = {"R\\first", "R\\ｆｉｒｓｔ\\f1",
                      "failed R\\ｓｗａｐ -> R\\swap: a link: not renamed under Wine, which would "
                      "move what it points to"};
    expected.insert(expected.end(), refused.begin(), refused.end());
    std::sort(expected.begin(), expected.end());
    std::sort(reporter_.lines.begin(), reporter_.lines.end());
    EXPECT_EQ(reporter_.lines, expected);
    EXPECT_EQ(tree_.Items(),
              (Lines{"away\\", "away\\ｆ１", "away\\ｆ２", "in\\", "in\\first\\", "in\\first\\f1",
                     "in\\ｓｗａｐ", "outside\\", "outside\\ｆ１", "outside\\ｆ２"}));
  }

  Win32TempTree tree_;
  RecordingReporter reporter_;
};

TEST_F(Win32FolderSwapTest, ALinkPutInPlaceOfAListedFolderIsNotEntered) {
  if (!RunningUnderWine()) GTEST_SKIP() << "the Linux side is there under Wine only";
  SwapForLinkAt(SwapMoment::kBeforeListing,
                {"unreadable R\\ｓｗａｐ: changed since it was listed"});
}

TEST_F(Win32FolderSwapTest, AFolderMovedInPlaceOfAListedOneIsNotEntered) {
  const RunSummary summary = RunWithSwap([this] {
    EXPECT_TRUE(SwapByAnotherProcess(tree_.Path("in\\ｓｗａｐ"), tree_.Path("away"),
                                     tree_.Path("outside")));
  });
  EXPECT_EQ(summary.status, RunStatus::kCompleted);
  // The folder now named ｓｗａｐ is an item of FOLDER like any other, and
  // is renamed; nothing in it is.
  std::sort(reporter_.lines.begin(), reporter_.lines.end());
  EXPECT_EQ(reporter_.lines, (Lines{"R\\first", "R\\swap", "R\\ｆｉｒｓｔ\\f1",
                                    "unreadable R\\ｓｗａｐ: changed since it was listed"}));
  EXPECT_EQ(tree_.Items(),
            (Lines{"away\\", "away\\ｆ１", "away\\ｆ２", "in\\", "in\\first\\", "in\\first\\f1",
                   "in\\swap\\", "in\\swap\\ｆ１", "in\\swap\\ｆ２"}));
}

// Once listed, the folder is held: on Windows no other process can move it
// (below). Under Wine the Linux side still can, and the renames made through
// the open folder must not reach what is now in its place.
TEST_F(Win32FolderSwapTest, UnderWineALinkPutInPlaceOfAFolderBeingRenamedInIsNotFollowed) {
  if (!RunningUnderWine()) GTEST_SKIP() << "the Linux side is there under Wine only";
  SwapForLinkAt(SwapMoment::kBeforeRenames,
                {"failed R\\ｓｗａｐ\\ｆ１ -> R\\ｓｗａｐ\\f1: changed since it was listed",
                 "failed R\\ｓｗａｐ\\ｆ２ -> R\\ｓｗａｐ\\f2: changed since it was listed"});
}

// On Windows, and under Wine between Windows processes, the held folder
// stays where it is: the run renames in it as if nothing had been tried.
TEST_F(Win32FolderSwapTest, AFolderBeingRenamedInCannotBeSwappedByAnotherProcess) {
  const RunSummary summary = RunWithSwap(
      [this] {
        EXPECT_FALSE(SwapByAnotherProcess(tree_.Path("in\\ｓｗａｐ"), tree_.Path("away"),
                                          tree_.Path("outside")));
      },
      SwapMoment::kBeforeRenames);
  EXPECT_EQ(summary.status, RunStatus::kCompleted);
  EXPECT_EQ(summary.tally.failed, 0u);
  EXPECT_EQ(tree_.Items(),
            (Lines{"in\\", "in\\first\\", "in\\first\\f1", "in\\swap\\", "in\\swap\\f1",
                   "in\\swap\\f2", "outside\\", "outside\\ｆ１", "outside\\ｆ２"}));
}

// The folders a run lists are held from their listing until their renames
// are done; the chosen folder for the whole run.
TEST_F(Win32FolderSwapTest, AFolderWorkedInCannotBeMovedByAnotherProcess) {
  struct Keep final : FolderVisitor {
    void Visit(const FolderItem&) override {}
    bool KeepFolder() const override { return true; }
  } keep;
  Win32FileSystem fs;
  const std::u16string in = Utf16(tree_.Path("in"));
  const std::u16string first = Utf16(tree_.Path("in\\ｆｉｒｓｔ"));
  const ListedFolder listed_in = fs.ListFolder(in.c_str(), {}, keep);
  ASSERT_EQ(listed_in.error, FsError::kNone);
  const KeptFolder kept_in = listed_in.kept;
  ASSERT_NE(kept_in, kNotKept);
  const ListedFolder listed_first = fs.ListFolder(first.c_str(), {in, kept_in}, keep);
  ASSERT_EQ(listed_first.error, FsError::kNone);
  const KeptFolder kept_first = listed_first.kept;
  ASSERT_NE(kept_first, kNotKept);

  EXPECT_FALSE(AnotherProcessCanMove(tree_.Path("in\\ｆｉｒｓｔ"), tree_.Path("away")));
  EXPECT_FALSE(AnotherProcessCanMove(tree_.Path("in"), tree_.Path("away")));
  fs.ReleaseFolder(kept_first);
  EXPECT_TRUE(AnotherProcessCanMove(tree_.Path("in\\ｆｉｒｓｔ"), tree_.Path("away")));
  // A folder merely passed through on the way down is not held.
  EXPECT_TRUE(AnotherProcessCanMove(tree_.Path("in\\ｓｗａｐ"), tree_.Path("away")));
}

// Reached by its path alone, as an undo reaches it, a folder beneath the
// chosen one is opened name by name: a link on the way is refused.
TEST_F(Win32FolderSwapTest, AFolderReachedByItsPathIsNeverALink) {
  if (!RunningUnderWine()) GTEST_SKIP() << "the Linux side is there under Wine only";
  tree_.Folder("in\\ｓｗａｐ\\ｄｅｅｐ");
  ASSERT_TRUE(
      SwapForLinuxLink(tree_.Path("in\\ｓｗａｐ"), tree_.Path("away"), tree_.Path("outside")));
  Win32FileSystem fs;
  fs.ReachThrough(Utf16(tree_.Path("in")), u"\\\\?\\" + Utf16(tree_.Path("in")));
  const std::u16string through_link = Utf16(tree_.Path("in\\ｓｗａｐ\\ｆ１"));
  const std::u16string renamed = Utf16(tree_.Path("in\\ｓｗａｐ\\f1"));
  const size_t name_pos = through_link.size() - 2;
  EXPECT_EQ(fs.Rename({}, through_link.c_str(), renamed.c_str(), name_pos),
            FsError::kChangedSinceListed);
  EXPECT_FALSE(fs.Exists({}, through_link.c_str()));
  struct Ignore final : FolderVisitor {
    void Visit(const FolderItem&) override {}
  } ignore;
  EXPECT_EQ(fs.ListFolder(Utf16(tree_.Path("in\\ｓｗａｐ\\ｄｅｅｐ")).c_str(), {}, ignore).error,
            FsError::kChangedSinceListed);
  EXPECT_EQ(tree_.Items(), (Lines{"away\\", "away\\ｄｅｅｐ\\", "away\\ｆ１", "away\\ｆ２", "in\\",
                                  "in\\ｆｉｒｓｔ\\", "in\\ｆｉｒｓｔ\\ｆ１", "in\\ｓｗａｐ",
                                  "outside\\", "outside\\ｆ１", "outside\\ｆ２"}));
}

}  // namespace
}  // namespace hankaku
