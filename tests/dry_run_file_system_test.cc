#include "engine/dry_run_file_system.h"

#include <gtest/gtest.h>

#include "engine/run_conversion.h"
#include "tests/fake_file_system.h"
#include "tests/recording_reporter.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

TEST(DryRunTest, PredictsTheRealRunAndChangesNothing) {
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFolder(u"/R/ＤＩＲ");
  fs.AddFile(u"/R/ＤＩＲ/ｆ");
  fs.AddFile(u"/R/ｘ");
  fs.AddFile(u"/R/x");  // already there
  fs.AddFile(u"/R/ｚ１");
  fs.AddFile(u"/R/ｚ1");  // both convert to z1: the second fails
  const auto before = fs.Tree(u"/R");

  DryRunFileSystem dry(fs);
  RecordingReporter predicted;
  RunConversion(u"/R", dry, predicted);
  EXPECT_EQ(fs.Tree(u"/R"), before);
  EXPECT_EQ(fs.renames_attempted(), 0);

  RecordingReporter real;
  RunConversion(u"/R", fs, real);
  EXPECT_EQ(predicted.lines, real.lines);
  EXPECT_EQ(real.lines, (Lines{"/R/ＤＩＲ/f", "/R/DIR", "failed /R/ｘ -> /R/x: already exists",
                               "/R/z1", "failed /R/ｚ1 -> /R/z1: already exists"}));
}

// A refusal the platform sees coming comes before the names are looked up:
// a folder that may not be searched hides whether its items exist.
TEST(DryRunTest, PredictsRefusalsThePlatformSeesBeforeTheNamesAreLookedUp) {
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFile(u"/R/ａ");
  fs.AddFile(u"/R/ｂ");
  fs.AddFile(u"/R/b");
  fs.AddFile(u"/R/ｃ");
  fs.RefuseRenamesOf(u"/R/ａ", FsError::kReadOnly);
  fs.RefuseRenamesOf(u"/R/ｂ", FsError::kAccessDenied);  // taken as well: refused first
  fs.FailRenamesOf(u"/R/ｃ", FsError::kBusy);            // not to be seen beforehand

  DryRunFileSystem dry(fs);
  RecordingReporter predicted;
  RunConversion(u"/R", dry, predicted);
  EXPECT_EQ(fs.renames_attempted(), 0);
  EXPECT_EQ(predicted.lines, (Lines{"failed /R/ａ -> /R/a: read-only file system",
                                    "failed /R/ｂ -> /R/b: permission denied", "/R/c"}));
}

// A file system that ignores ASCII case and refuses new names holding '!':
// what a dry run must learn from the file system it stands in for.
class CaseBlindFileSystem final : public FileSystem {
 public:
  explicit CaseBlindFileSystem(FakeFileSystem& fake) : fake_(fake) {}
  PathSyntax syntax() const override { return fake_.syntax(); }
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override {
    return fake_.ListFolder(path, in, visitor);
  }
  FsError Rename(FolderRef, const char16_t*, const char16_t*, size_t) override {
    return FsError::kOther;
  }
  bool Exists(FolderRef in, const char16_t* path) override { return fake_.Exists(in, path); }
  FsError CheckRename(FolderRef, const char16_t*, const char16_t* to, size_t name_pos) override {
    return std::u16string_view(to + name_pos).find(u'!') == std::u16string_view::npos
               ? FsError::kNone
               : FsError::kInvalidName;
  }
  void ReleaseFolder(KeptFolder kept) override { fake_.ReleaseFolder(kept); }
  void FoldCase(std::u16string& path) const override {
    for (char16_t& c : path) c = c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
  }

 private:
  FakeFileSystem& fake_;
};

TEST(DryRunTest, ComparesNamesAndRefusesThemAsTheFileSystemDoes) {
  FakeFileSystem fake;
  fake.AddFolder(u"/R");
  fake.AddFile(u"/R/ＡＢＣ");
  fake.AddFile(u"/R/ａｂｃ");  // abc: ABC in another case
  fake.AddFile(u"/R/ｈｉ！");  // hi!: refused
  fake.AddFile(u"/R/ｈｉ！ａ");
  fake.AddFile(u"/R/ＨＩ");
  CaseBlindFileSystem fs(fake);
  DryRunFileSystem dry(fs);
  RecordingReporter predicted;
  RunConversion(u"/R", dry, predicted);
  EXPECT_EQ(predicted.lines, (Lines{"/R/ABC", "failed /R/ａｂｃ -> /R/abc: already exists",
                                    "failed /R/ｈｉ！ -> /R/hi!: name not allowed",
                                    "failed /R/ｈｉ！ａ -> /R/hi!a: name not allowed", "/R/HI"}));
  EXPECT_EQ(fake.renames_attempted(), 0);
}

}  // namespace
}  // namespace hankaku
