#include "engine/dry_run_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/run_conversion.h"
#include "tests/fake_file_system.h"
#include "tests/recording_reporter.h"
#include "tests/test_text.h"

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

// Each rename previewed changes what the calls after it see: the new name is
// the item's, the old one is free, and what lay beneath a renamed folder
// lies beneath its new name, also after more renames. An undo's dry run
// restores folders before their contents, and may rename one item twice.
TEST(DryRunTest, LaterCallsSeeTheTreeAsTheRenamesWouldHaveLeftIt) {
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFolder(u"/R/Ｄ");
  fs.AddFolder(u"/R/Ｄ/Ｅ");
  fs.AddFile(u"/R/Ｄ/Ｅ/ｘ");
  fs.AddFile(u"/R/ｙ");
  fs.AddFile(u"/R/c");
  const auto before = fs.Tree(u"/R");
  DryRunFileSystem dry(fs);
  struct Step {
    const char16_t* from;
    const char16_t* to;
    FsError expected;
  };
  const Step steps[] = {
      {u"/R/Ｄ", u"/R/D", FsError::kNone},
      {u"/R/D/Ｅ", u"/R/D/E", FsError::kNone},
      {u"/R/D/E/ｘ", u"/R/D/E/x", FsError::kNone},
      {u"/R/D/E/ｘ", u"/R/D/E/z", FsError::kNotFound},  // renamed already
      {u"/R/ｙ", u"/R/y", FsError::kNone},
      {u"/R/y", u"/R/w", FsError::kNone},  // the same item again
      {u"/R/c", u"/R/w", FsError::kAlreadyExists},
      {u"/R/c", u"/R/y", FsError::kNone},  // freed by the rename before
  };
  for (const Step& step : steps) {
    const std::u16string_view from(step.from);
    EXPECT_EQ(dry.Rename({}, step.from, step.to, from.rfind(u'/') + 1), step.expected)
        << Utf8(step.from) << " -> " << Utf8(step.to);
  }
  const struct {
    const char16_t* path;
    FsError expected;
  } seen[] = {
      {u"/R/D/E/x", FsError::kNone},  {u"/R/D", FsError::kNone},
      {u"/R/Ｄ", FsError::kNotFound}, {u"/R/w", FsError::kNone},
      {u"/R/y", FsError::kNone},      {u"/R/ｙ", FsError::kNotFound},
      {u"/R/c", FsError::kNotFound},  {u"/R/D/E/ｘ", FsError::kNotFound},
  };
  for (const auto& [path, expected] : seen) EXPECT_EQ(dry.Exists({}, path), expected) << Utf8(path);
  EXPECT_EQ(fs.Tree(u"/R"), before);
  EXPECT_EQ(fs.renames_attempted(), 0);
}

// Where the file system cannot tell whether a name is there, the dry run
// says why, and never predicts the name free or the item gone.
TEST(DryRunTest, ANameThatCannotBeLookedUpIsNeverPredictedFree) {
  struct Case {
    const char16_t* unknown;  // the path whose lookup fails
    std::string predicted;    // the line of ｚ1, renamed after ｚ１ took z1
  };
  const Case cases[] = {
      {nullptr, "failed /R/ｚ1 -> /R/z1: already exists"},
      {u"/R/ｚ1", "failed /R/ｚ1 -> /R/z1: input/output error"},  // taken: is the item there?
      {u"/R/ｙ", "failed /R/ｙ -> /R/y: input/output error"},     // the item itself
      {u"/R/y", "failed /R/ｙ -> /R/y: input/output error"},      // its new name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.predicted);
    FakeFileSystem fs;
    fs.AddFolder(u"/R");
    fs.AddFile(u"/R/ｙ");
    fs.AddFile(u"/R/ｚ１");
    fs.AddFile(u"/R/ｚ1");
    if (c.unknown != nullptr) fs.FailLookupsOf(c.unknown, FsError::kIoError);
    DryRunFileSystem dry(fs);
    RecordingReporter predicted;
    RunConversion(u"/R", dry, predicted);
    EXPECT_EQ(std::count(predicted.lines.begin(), predicted.lines.end(), c.predicted), 1)
        << testing::PrintToString(predicted.lines);
    EXPECT_EQ(fs.renames_attempted(), 0);
  }
}

// A file system that ignores ASCII case, but in the folder `heeds_case_in`
// if given, and refuses new names holding '!': what a dry run must learn
// from the file system it stands in for.
class CaseBlindFileSystem final : public FileSystem {
 public:
  explicit CaseBlindFileSystem(FakeFileSystem& fake, std::u16string_view heeds_case_in = {})
      : fake_(fake), heeds_case_in_(heeds_case_in) {}
  PathSyntax syntax() const override { return fake_.syntax(); }
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override {
    return fake_.ListFolder(path, in, visitor);
  }
  FsError Rename(FolderRef, const char16_t*, const char16_t*, size_t) override {
    return FsError::kOther;
  }
  FsError Exists(FolderRef in, const char16_t* path) override { return fake_.Exists(in, path); }
  FsError CheckRename(FolderRef, const char16_t*, const char16_t* to, size_t name_pos) override {
    return std::u16string_view(to + name_pos).find(u'!') == std::u16string_view::npos
               ? FsError::kNone
               : FsError::kInvalidName;
  }
  void ReleaseFolder(KeptFolder kept) override { fake_.ReleaseFolder(kept); }
  void FoldCase(std::u16string& path) const override {
    for (char16_t& c : path) c = c >= u'a' && c <= u'z' ? c - u'a' + u'A' : c;
  }
  bool FoldsCaseIn(FolderRef, const char16_t* item, size_t name_pos) override {
    return std::u16string_view(item, name_pos - 1) != heeds_case_in_;
  }

 private:
  FakeFileSystem& fake_;
  std::u16string_view heeds_case_in_;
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

// Folders of one file system may compare names differently (an ext4 folder
// with +F, a share): the same two names clash in the folder that ignores
// case alone.
TEST(DryRunTest, ComparesNamesAsEachFolderDoes) {
  FakeFileSystem fake;
  fake.AddFolder(u"/R");
  for (const std::u16string folder : {u"/R/ｂｌｉｎｄ", u"/R/ｅｘａｃｔ"}) {
    fake.AddFolder(folder);
    fake.AddFile(folder + u"/ＡＢＣ");
    fake.AddFile(folder + u"/ａｂｃ");
  }
  CaseBlindFileSystem fs(fake, u"/R/ｅｘａｃｔ");
  DryRunFileSystem dry(fs);
  RecordingReporter predicted;
  RunConversion(u"/R", dry, predicted);
  EXPECT_EQ(predicted.lines,
            (Lines{"/R/ｂｌｉｎｄ/ABC",
                   "failed /R/ｂｌｉｎｄ/ａｂｃ -> /R/ｂｌｉｎｄ/abc: already exists", "/R/blind",
                   "/R/ｅｘａｃｔ/ABC", "/R/ｅｘａｃｔ/abc", "/R/exact"}));
}

// A conversion renames a folder's contents before the folder, so that once
// a folder's renames are done nothing asks of its items again: the dry run
// forgets what they changed there, and only there, whether the folder
// compares names by case or not.
TEST(DryRunTest, AFolderWhoseRenamesAreDoneIsForgottenAndNoOther) {
  struct Case {
    const char* what;
    std::u16string heeds_case_in;
    std::u16string folder;  // whose renames are done
    std::u16string other;   // whose renames go on
  };
  const Case cases[] = {
      {"ignoring case", u"", u"/R/A", u"/R/B"},
      {"heeding case", u"/R/A", u"/R/A", u"/R/B"},
      {"the other heeding case", u"/R/B", u"/R/A", u"/R/B"},
      {"the chosen folder", u"", u"/R", u"/R/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fake;
    fake.AddFolder(u"/R");
    for (const std::u16string& folder : {c.folder, c.other}) {
      if (folder != u"/R") fake.AddFolder(folder);
      fake.AddFile(folder + u"/ａ");
    }
    CaseBlindFileSystem fs(fake, c.heeds_case_in);
    DryRunFileSystem dry(fs);
    for (const std::u16string& folder : {c.folder, c.other}) {
      ASSERT_EQ(dry.Rename({folder}, (folder + u"/ａ").c_str(), (folder + u"/a").c_str(),
                           folder.size() + 1),
                FsError::kNone);
    }
    dry.FinishedRenamesIn({c.folder});
    // Forgotten: the disk as it is, where "a" is missing and "ａ" is there.
    EXPECT_EQ(dry.Exists({}, (c.folder + u"/a").c_str()), FsError::kNotFound);
    EXPECT_EQ(dry.Exists({}, (c.folder + u"/ａ").c_str()), FsError::kNone);
    // Kept: as the rename would have left it.
    EXPECT_EQ(dry.Exists({}, (c.other + u"/a").c_str()), FsError::kNone);
    EXPECT_EQ(dry.Exists({}, (c.other + u"/ａ").c_str()), FsError::kNotFound);
  }
}

// What a folder's renames took stays taken for as long as they go on: over
// slices of a wide folder, past a subfolder that blocks them, on any number
// of threads, as the real run finds the names taken on disk.
TEST(DryRunTest, ANameTakenEarlyInAFolderStaysTakenUntilItsRenamesAreDone) {
  const auto make = [](FakeFileSystem& fs) {
    fs.AddFolder(u"/R");
    // Two folders that convert alike, with one between whose contents come
    // first: the renames of /R stop at it.
    fs.AddFolder(u"/R/ＡＢ");
    fs.AddFolder(u"/R/ｍｉｄ");
    for (int i = 0; i < 40; ++i) fs.AddFile(u"/R/ｍｉｄ/ｍ" + Utf16(std::to_string(i)));
    fs.AddFolder(u"/R/ＡB");
    // Two files that convert alike, far apart in a folder renamed in many
    // slices.
    fs.AddFile(u"/R/ｚ１");
    for (int i = 0; i < 300; ++i) fs.AddFile(u"/R/ｆ" + Utf16(std::to_string(i)));
    fs.AddFile(u"/R/ｚ1");
  };
  FakeFileSystem real_fs;
  make(real_fs);
  RecordingReporter real;
  RunConversion(u"/R", real_fs, real);
  ASSERT_EQ(
      std::count(real.lines.begin(), real.lines.end(), "failed /R/ＡB -> /R/AB: already exists"),
      1);
  ASSERT_EQ(
      std::count(real.lines.begin(), real.lines.end(), "failed /R/ｚ1 -> /R/z1: already exists"),
      1);
  for (const unsigned jobs : {1u, 4u}) {
    FakeFileSystem fs;
    make(fs);
    DryRunFileSystem dry(fs);
    RecordingReporter predicted;
    RunConversion(u"/R", dry, predicted, {.jobs = jobs});
    EXPECT_EQ(predicted.lines, real.lines) << "jobs " << jobs;
    EXPECT_EQ(fs.renames_attempted(), 0);
  }
}

}  // namespace
}  // namespace hankaku
