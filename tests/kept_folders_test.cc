// The protocol of kept folders between the engine and a file system, held
// by the fake: every kept folder a run is given, it names by the path it
// was listed as while it works in it, and releases once.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "engine/dry_run_file_system.h"
#include "engine/run_conversion.h"
#include "tests/fake_file_system.h"
#include "tests/recording_reporter.h"

namespace hankaku {
namespace {

struct Keep final : FolderVisitor {
  void Visit(const FolderItem&) override {}
  bool KeepFolder() const override { return true; }
};

// A fake holding /R/a/ｆ, with /R and /R/a listed and kept.
struct KeptTree {
  KeptTree() {
    fs.AddFolder(u"/R");
    fs.AddFolder(u"/R/a");
    fs.AddFile(u"/R/a/ｆ");
    root = fs.ListFolder(u"/R", {}, keep).kept;
    a = fs.ListFolder(u"/R/a", {u"/R", root}, keep).kept;
  }

  FakeFileSystem fs;
  Keep keep;
  KeptFolder root;
  KeptFolder a;
};

TEST(KeptFolderProtocolTest, TheFakeRefusesEveryCallThatBreaksIt) {
  struct Case {
    const char* what;
    std::function<void(KeptTree&)> call;
  };
  const Case cases[] = {
      {"a folder never kept",
       [](KeptTree& t) {
         t.fs.Exists({u"/R/a", t.a + 1}, u"/R/a/ｆ");
       }},
      {"a released folder",
       [](KeptTree& t) {
         t.fs.ReleaseFolder(t.a);
         t.fs.Rename({u"/R/a", t.a}, u"/R/a/ｆ", u"/R/a/f", 5);
       }},
      {"a folder released twice",
       [](KeptTree& t) {
         t.fs.ReleaseFolder(t.a);
         t.fs.ReleaseFolder(t.a);
       }},
      {"a folder by another path",
       [](KeptTree& t) {
         t.fs.CheckRename({u"/R//a", t.a}, u"/R/a/ｆ", u"/R/a/f", 5);
       }},
      {"an item of another folder",
       [](KeptTree& t) {
         t.fs.Rename({u"/R", t.root}, u"/R/a/ｆ", u"/R/a/f", 5);
       }},
      {"a listing through the wrong parent",
       [](KeptTree& t) {
         t.fs.ListFolder(u"/R/a", {u"/R/a", t.a}, t.keep);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeptTree tree;
    ASSERT_NE(tree.root, kNotKept);
    ASSERT_NE(tree.a, kNotKept);
    EXPECT_THROW(c.call(tree), std::logic_error);
  }
  // The same calls, made as the protocol says, pass.
  KeptTree tree;
  EXPECT_TRUE(tree.fs.Exists({u"/R/a", tree.a}, u"/R/a/ｆ"));
  EXPECT_EQ(tree.fs.Rename({u"/R/a", tree.a}, u"/R/a/ｆ", u"/R/a/f", 5), FsError::kNone);
  tree.fs.ReleaseFolder(tree.a);
  tree.fs.ReleaseFolder(tree.root);
  EXPECT_EQ(tree.fs.folders_still_kept(), 0u);
}

// Each run over a tree with renames in every folder, a folder that cannot be
// listed, a rename that fails, an empty folder and a folder whose only name
// is too long for a path, on one thread and on several, for real and dry.
TEST(KeptFolderProtocolTest, ARunReleasesEveryFolderItWasGiven) {
  for (const unsigned jobs : {1u, 4u}) {
    for (const bool dry : {false, true}) {
      SCOPED_TRACE(testing::Message() << jobs << " jobs" << (dry ? ", dry" : ""));
      FakeFileSystem fs(PathSyntax{u'/', 32, false});
      fs.AddFolder(u"/R");
      for (const char16_t* folder : {u"/R/ａ", u"/R/ａ/ｂ", u"/R/c", u"/R/ｕｎｒｅａｄ"}) {
        fs.AddFolder(folder);
        fs.AddFile(std::u16string(folder) + u"/ｆ");
      }
      fs.AddFolder(u"/R/empty");
      fs.AddFolder(u"/R/empty/ｅ");
      fs.AddFolder(u"/R/long");
      fs.AddFile(u"/R/long/ｎａｍｅ＿ｍｕｃｈ＿ｔｏｏ＿ｌｏｎｇ＿ｆｏｒ＿ａｎｙ＿ｐａｔｈ");
      fs.FailListingOf(u"/R/ｕｎｒｅａｄ", FsError::kAccessDenied);
      fs.RefuseRenamesOf(u"/R/c/ｆ", FsError::kBusy);
      DryRunFileSystem dry_fs(fs);
      RecordingReporter reporter;
      RunOptions options;
      options.jobs = jobs;
      const RunSummary summary =
          RunConversion(u"/R", dry ? dry_fs : static_cast<FileSystem&>(fs), reporter, options);
      EXPECT_EQ(summary.status, RunStatus::kCompleted);
      EXPECT_EQ(summary.tally.failed, 2u);  // the listing and the rename
      EXPECT_EQ(summary.tally.skipped, 1u);
      // /R, ａ, ａ/ｂ, c, empty and long asked to be kept; the folder that
      // could not be listed, and the empty ｅ, did not.
      EXPECT_EQ(fs.folders_kept(), 6u);
      EXPECT_EQ(fs.folders_still_kept(), 0u);
    }
  }
}

// A rename, and the listing of a folder, go through the kept folder that
// holds them: a folder moved since its listing still takes them.
TEST(KeptFolderProtocolTest, WorkInAFolderGoesThroughItsKeptFolder) {
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFolder(u"/R/ａ");
  fs.AddFolder(u"/R/ａ/ｂ");
  fs.AddFile(u"/R/ａ/ｂ/ｆ");
  RecordingReporter reporter;
  RunConversion(u"/R", fs, reporter);
  EXPECT_EQ(reporter.lines, (std::vector<std::string>{"/R/ａ/ｂ/f", "/R/ａ/b", "/R/a"}));
  EXPECT_EQ(fs.renames_attempted(), 3);
  EXPECT_EQ(fs.renames_in_kept_folders(), 3);
  EXPECT_EQ(fs.listings_in_kept_folders(), 2);  // ａ and ａ/ｂ, through their parents
}

}  // namespace
}  // namespace hankaku
