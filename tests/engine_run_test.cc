// The scan and the rename pass, on the in-memory file system.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "engine/entry_list.h"
#include "engine/folder_worker.h"
#include "engine/name_conversion.h"
#include "engine/run_conversion.h"
#include "engine/scheduler.h"
#include "engine/text.h"
#include "tests/entry_walk.h"
#include "tests/fake_file_system.h"
#include "tests/recording_reporter.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;
using Paths = std::vector<std::u16string>;

// The tree at `root`, scanned as a serial run does, depth first.
struct SerialScan {
  SerialScan(FileSystem& fs, const char16_t* root)
      : control(options), scheduler(fs, control, 1), list(scheduler.arena(), nullptr, root) {
    scheduler.ScanTree(list, [] {});
  }

  const RunOptions options;
  RunControl control;
  Scheduler scheduler;
  EntryList list;
};

Lines Names(EntryList& list) {
  Lines names;
  for (const Entry* entry : EntriesOf(list)) {
    names.push_back(Utf8(entry->name()) + (entry->children != nullptr ? "/" : ""));
  }
  return names;
}

TEST(ScanTest, FoldersComeFirstEachGroupInListingOrder) {
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFile(u"/R/ｆ1");
  fs.AddFolder(u"/R/d1");
  fs.AddFile(u"/R/ｆ2");
  fs.AddLink(u"/R/link", /*to_folder=*/true);
  fs.AddFolder(u"/R/d2");
  fs.AddFile(u"/R/d2/ｘ");
  fs.AddFolder(u"/R/d2/y");
  fs.AddFile(u"/R/d1/ｚ");
  fs.AddLink(u"/R/ｆilelink", /*to_folder=*/false);

  SerialScan scan(fs, u"/R");
  EntryList& list = scan.list;
  ASSERT_EQ(list.scan_error(), FsError::kNone);

  EXPECT_EQ(Names(list), (Lines{"d1/", "link/", "d2/", "ｆ1", "ｆ2", "ｆilelink"}));
  Entry* d2 = list.Find(u"d2");
  ASSERT_NE(d2, nullptr);
  EXPECT_EQ(d2->children->parent, &list);
  EXPECT_EQ(Names(*d2->children), (Lines{"y/", "ｘ"}));
  EXPECT_EQ(Names(*list.Find(u"link")->children), Lines{});
  // Depth first, each path built from its parents' names; a linked folder
  // is never listed.
  EXPECT_EQ(fs.listed_folders(), (Paths{u"/R", u"/R/d1", u"/R/d2", u"/R/d2/y"}));
}

// The tree holds only what the renames need: every folder, whatever its
// name, and the files that get a new name. The rest are counted as scanned
// and left out, however many there are.
TEST(ScanTest, OnlyTheFilesToRenameAreKept) {
  struct Case {
    const char* what;
    NameConversion::Steps steps;
    std::vector<std::u16string> kept_files;  // beside ten thousand that keep their names
  };
  const Case cases[] = {
      {"full-width ASCII", {}, {u"ａ", u"b　c", u"ｚｚ"}},
      {"--kana", {.kana = true}, {u"ｱ", u"ａ"}},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.AddFolder(u"/R");
    fs.AddFolder(u"/R/plain");  // a folder that keeps its name is kept all the same
    for (int i = 0; i < 10000; ++i) {
      fs.AddFile(u"/R/plain/n" + Utf16(std::to_string(i)));
      // The protected full-width characters keep their form.
      fs.AddFile(u"/R/f" + Utf16(std::to_string(i)) + (i % 2 == 0 ? u"（）" : u"x"));
      if (i % 1000 == 0) {
        fs.AddFile(u"/R/" + c.kept_files[i / 1000 % c.kept_files.size()] +
                   Utf16(std::to_string(i)));
      }
    }
    const NameConversion conversion(c.steps);
    RunOptions options;
    options.conversion = &conversion;
    RunControl control(options);
    Scheduler scheduler(fs, control, 1);
    EntryList list(scheduler.arena(), nullptr, u"/R");
    scheduler.ScanTree(list, [] {});
    ASSERT_EQ(list.scan_error(), FsError::kNone) << c.what;
    EXPECT_EQ(scheduler.scanned(), 20011u) << c.what;
    ASSERT_EQ(list.count, 11u) << c.what;
    EXPECT_EQ(list.folders, 1u) << c.what;
    EXPECT_EQ(list.Find(u"plain")->children->count, 0u) << c.what;
    for (const Entry* entry : EntriesOf(list)) {
      if (entry->children != nullptr) continue;
      std::u16string new_name;
      EXPECT_TRUE(conversion.Convert(entry->name(), new_name))
          << c.what << " " << Utf8(entry->name());
    }
  }
}

// A listing may repeat a name when the folder changes while it is read.
TEST(ScanTest, ARepeatedNameEntersOnceAndAFolderWinsOverAFile) {
  class RepeatingFileSystem final : public FileSystem {
   public:
    PathSyntax syntax() const override { return {u'/', 4096, false}; }
    ListedFolder ListFolder(const char16_t* path, FolderRef, FolderVisitor& visitor) override {
      if (std::u16string_view(path) != u"/R") return {FsError::kNone};
      // Names that change, so that the files are kept, and a file that keeps
      // its name, left out however often it is listed.
      for (const FolderItem& item :
           {FolderItem{u"ａ", false, false}, FolderItem{u"ａ", true, false},
            FolderItem{u"ｂ", false, false}, FolderItem{u"ｂ", false, false},
            FolderItem{u"ｃ", true, false}, FolderItem{u"ｃ", true, false},
            FolderItem{u"d", false, false}, FolderItem{u"d", false, false},
            FolderItem{u"ｅ", true, false}, FolderItem{u"ｅ", false, false}}) {
        visitor.Visit(item);
      }
      return {FsError::kNone};
    }
    FsError Rename(FolderRef, const char16_t*, const char16_t*, size_t) override {
      return FsError::kOther;
    }
    FsError Exists(FolderRef, const char16_t*) override { return FsError::kNotFound; }
  } fs;
  SerialScan scan(fs, u"/R");
  EntryList& list = scan.list;
  ASSERT_EQ(list.scan_error(), FsError::kNone);
  EXPECT_EQ(Names(list), (Lines{"ａ/", "ｃ/", "ｅ/", "ｂ"}));
}

class RunTest : public ::testing::Test {
 protected:
  RunSummary Run(std::u16string_view folder) {
    reporter_.lines.clear();
    return RunConversion(std::u16string(folder).c_str(), fs_, reporter_);
  }

  FakeFileSystem fs_;
  RecordingReporter reporter_;
};

TEST_F(RunTest, ContentsBeforeFolderSubfoldersBeforeFiles) {
  fs_.AddFolder(u"/R");
  fs_.AddFile(u"/R/ｍｅｍｏ（１）．ｔｘｔ", "memo");
  fs_.AddFolder(u"/R/ＡＢＣ");
  fs_.AddFile(u"/R/ＡＢＣ/ｘ．ｔｘｔ", "x");
  const auto contents = fs_.Contents();

  const RunSummary summary = Run(u"/R");
  EXPECT_EQ(summary.status, RunStatus::kCompleted);
  EXPECT_EQ(reporter_.lines, (Lines{"/R/ＡＢＣ/x.txt", "/R/ABC", "/R/memo（1）.txt"}));
  EXPECT_EQ(fs_.Tree(u"/R"), (Paths{u"ABC/", u"ABC/x.txt", u"memo（1）.txt"}));
  EXPECT_EQ(summary.tally.renamed, 3u);
  EXPECT_EQ(fs_.Contents(), contents);

  // Converted names hold nothing left to convert.
  EXPECT_EQ(Run(u"/R").tally.renamed, 0u);
  EXPECT_TRUE(reporter_.lines.empty());
  EXPECT_EQ(fs_.renames_attempted(), 3);
}

TEST_F(RunTest, OnlyWhatChangesIsRenamedAndTheChosenFolderKeepsItsName) {
  fs_.AddFolder(u"/ＲＯＯＴ");
  fs_.AddFolder(u"/ＲＯＯＴ/keep");
  fs_.AddFile(u"/ＲＯＯＴ/keep/ａ");
  fs_.AddFile(u"/ＲＯＯＴ/same.txt");
  Run(u"/ＲＯＯＴ");
  EXPECT_EQ(reporter_.lines, Lines{"/ＲＯＯＴ/keep/a"});
  EXPECT_EQ(fs_.Tree(u"/ＲＯＯＴ"), (Paths{u"keep/", u"keep/a", u"same.txt"}));
}

TEST_F(RunTest, FailedRenamesAreReportedAndTheRunGoesOn) {
  fs_.AddFolder(u"/R");
  fs_.AddFolder(u"/R/Ｄ");
  fs_.AddFile(u"/R/Ｄ/ｆ", "f");
  fs_.AddFolder(u"/R/Ｅ");
  fs_.AddFile(u"/R/ａ", "fullwidth a");
  fs_.AddFile(u"/R/a", "ascii a");
  fs_.FailRenamesOf(u"/R/Ｄ", FsError::kAccessDenied);
  const auto contents = fs_.Contents();

  const RunSummary summary = Run(u"/R");
  EXPECT_EQ(reporter_.lines, (Lines{"/R/Ｄ/f", "failed /R/Ｄ -> /R/D: permission denied", "/R/E",
                                    "failed /R/ａ -> /R/a: already exists"}));
  EXPECT_EQ(summary.tally.renamed, 2u);
  EXPECT_EQ(summary.tally.failed, 2u);
  EXPECT_EQ(fs_.Tree(u"/R"), (Paths{u"E/", u"a", u"Ｄ/", u"Ｄ/f", u"ａ"}));
  EXPECT_EQ(fs_.Contents(), contents);
}

// A reporter that shows no new paths (hankaku-cli --quiet) is told of every
// rename all the same, and of every failure with both of its paths.
TEST_F(RunTest, AReporterThatShowsNoNewPathsHearsOfTheSameRenamesAndFailures) {
  fs_.AddFolder(u"/R");
  fs_.AddFolder(u"/R/Ｄ");
  fs_.AddFile(u"/R/Ｄ/ｆ", "f");
  fs_.AddFolder(u"/R/Ｄ/Ｇ");
  fs_.AddFile(u"/R/Ｄ/Ｇ/ｈ", "h");
  fs_.AddFile(u"/R/ａ", "fullwidth a");
  fs_.AddFile(u"/R/a", "ascii a");
  fs_.FailRenamesOf(u"/R/Ｄ/Ｇ", FsError::kAccessDenied);
  reporter_.shows_new_paths = false;

  const RunSummary summary = Run(u"/R");
  EXPECT_EQ(reporter_.lines, (Lines{"renamed", "failed /R/Ｄ/Ｇ -> /R/Ｄ/G: permission denied",
                                    "renamed", "renamed", "failed /R/ａ -> /R/a: already exists"}));
  EXPECT_EQ(summary.tally.renamed, 3u);
  EXPECT_EQ(summary.tally.failed, 2u);
  EXPECT_EQ(fs_.Tree(u"/R"), (Paths{u"D/", u"D/f", u"D/Ｇ/", u"D/Ｇ/h", u"a", u"ａ"}));
}

TEST_F(RunTest, ItemsThatVanishOrAppearAfterTheScan) {
  fs_.AddFolder(u"/R");
  fs_.AddFile(u"/R/ｇｏｎｅ", "gone");
  fs_.AddFile(u"/R/ｔａｋｅｎ", "mine");
  fs_.AddFile(u"/R/ｏｋ", "ok");
  Census changed;
  fs_.BeforeFirstRename([&](FakeFileSystem& fs) {
    fs.Remove(u"/R/ｇｏｎｅ");
    fs.AddFile(u"/R/taken", "theirs");
    fs.AddFile(u"/R/ｎｅｗ", "new");  // not in the tree: left alone
    changed = fs.TakeCensus(u"/R");
  });
  Run(u"/R");
  EXPECT_EQ(fs_.TakeCensus(u"/R"), changed);
  EXPECT_EQ(reporter_.lines, (Lines{"failed /R/ｇｏｎｅ -> /R/gone: no such file or folder",
                                    "failed /R/ｔａｋｅｎ -> /R/taken: already exists", "/R/ok"}));
  EXPECT_EQ(fs_.Contents(), (Lines{"mine", "new", "ok", "theirs"}));
}

// What changes on disk between the scan and the renames is not the run's
// doing; the run loses nothing of what is there when it renames: a rename
// of what is gone fails, and a folder renamed carries along what appeared
// in it.
TEST(ChangedAfterScanTest, RenamesFailOrCarryTheChangeAlong) {
  struct Case {
    std::string what;
    Paths folders;
    Paths files;
    std::function<void(FakeFileSystem&)> change;
    Lines report;
    Paths tree;
  };
  const Case cases[] = {
      {"a folder vanishes with its contents",
       {u"/R/Ｄ"},
       {u"/R/Ｄ/ｆ"},
       [](FakeFileSystem& fs) { fs.Remove(u"/R/Ｄ"); },
       {"failed /R/Ｄ/ｆ -> /R/Ｄ/f: no such file or folder",
        "failed /R/Ｄ -> /R/D: no such file or folder"},
       {}},
      {"items appear in a folder before it is renamed",
       {u"/R/Ｄ"},
       {u"/R/Ｄ/ｆ"},
       [](FakeFileSystem& fs) {
         fs.AddFolder(u"/R/Ｄ/ｎｅｗ");
         fs.AddFile(u"/R/Ｄ/ｎｅｗ/ｘ", "new");
       },
       {"/R/Ｄ/f", "/R/D"},
       {u"D/", u"D/f", u"D/ｎｅｗ/", u"D/ｎｅｗ/ｘ"}},
      {"a file is replaced by a folder",
       {},
       {u"/R/ｘ"},
       [](FakeFileSystem& fs) {
         fs.Remove(u"/R/ｘ");
         fs.AddFolder(u"/R/ｘ");
         fs.AddFile(u"/R/ｘ/ｉｎ", "in");
       },
       {"/R/x"},
       {u"x/", u"x/ｉｎ"}},
      {"a folder is replaced by a file",
       {u"/R/Ｄ"},
       {u"/R/Ｄ/ｆ"},
       [](FakeFileSystem& fs) {
         fs.Remove(u"/R/Ｄ");
         fs.AddFile(u"/R/Ｄ", "now a file");
       },
       {"failed /R/Ｄ/ｆ -> /R/Ｄ/f: no such file or folder", "/R/D"},
       {u"D"}},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.AddFolder(u"/R");
    for (const std::u16string& folder : c.folders) fs.AddFolder(folder);
    for (const std::u16string& file : c.files) fs.AddFile(file, Utf8(file));
    Census changed;
    fs.BeforeFirstRename([&](FakeFileSystem& changing) {
      c.change(changing);
      changed = changing.TakeCensus(u"/R");
    });
    RecordingReporter reporter;
    RunConversion(u"/R", fs, reporter);
    EXPECT_EQ(reporter.lines, c.report) << c.what;
    EXPECT_EQ(fs.Tree(u"/R"), c.tree) << c.what;
    EXPECT_EQ(fs.TakeCensus(u"/R"), changed) << c.what;
  }
}

TEST_F(RunTest, NamesThatWouldBecomeDotOrDotDotAreNeverRenamed) {
  fs_.AddFolder(u"/R");
  fs_.AddFolder(u"/R/．");
  fs_.AddFile(u"/R/．．");
  fs_.AddFile(u"/R/．．．");
  Run(u"/R");
  EXPECT_EQ(reporter_.lines, (Lines{"failed /R/． -> /R/.: name not allowed",
                                    "failed /R/．． -> /R/..: name not allowed", "/R/..."}));
  EXPECT_EQ(fs_.renames_attempted(), 1);
}

// Each item's new name is decided once, and the renames, the failures and
// their report all use that decision: a conversion that composes names
// composes each once, whether the reporter shows new paths or not, on one
// thread or on several.
TEST(DecisionTest, EachNameIsDecidedOnce) {
  // Drops each U+3099 that is not its name's last unit, and counts its calls.
  class CountingNormalizer final : public Normalizer {
   public:
    bool Compose(std::u16string& text) const override {
      calls.fetch_add(1);
      const size_t at = text.find(u'\u3099');
      if (at == std::u16string::npos || at + 1 == text.size()) return false;
      text.erase(at, 1);
      return true;
    }
    mutable std::atomic<int> calls = 0;
  };
  for (const unsigned jobs : {1u, 4u}) {
    for (const bool shows_new_paths : {true, false}) {
      const std::string what =
          "jobs " + std::to_string(jobs) + (shows_new_paths ? ", new paths" : ", no new paths");
      FakeFileSystem fs;
      fs.AddFolder(u"/R");
      // Each name reaches the normaliser, and only there may it change: a
      // renamed folder holding a renamed file, a failure, and a name that
      // stays.
      fs.AddFolder(u"/R/D\u3099x");
      fs.AddFile(u"/R/D\u3099x/f\u3099x");
      fs.AddFile(u"/R/a\u3099x");
      fs.AddFile(u"/R/ax");
      fs.AddFile(u"/R/k\u3099");
      // A folder whose names are planned in several parts.
      fs.AddFolder(u"/R/W");
      for (int i = 0; i < 600; ++i) fs.AddFile(u"/R/W/w" + Utf16(std::to_string(i)) + u"\u3099x");
      const CountingNormalizer normalizer;
      const NameConversion conversion({.compose = &normalizer});
      RecordingReporter reporter;
      reporter.shows_new_paths = shows_new_paths;
      const RunSummary summary =
          RunConversion(u"/R", fs, reporter, {.jobs = jobs, .conversion = &conversion});
      EXPECT_EQ(summary.tally.renamed, 602u) << what;
      EXPECT_EQ(summary.tally.failed, 1u) << what;
      EXPECT_EQ(reporter.lines.back(), "failed /R/a\u3099x -> /R/ax: already exists") << what;
      if (shows_new_paths) {
        for (const int i : {0, 255, 256, 599}) {
          EXPECT_EQ(reporter.lines[2 + i], "/R/W/w" + std::to_string(i) + "x") << what;
        }
      }
      EXPECT_EQ(normalizer.calls.load(), 604) << what << ": a name was decided again";
    }
  }
}

// Alone, the calling thread makes each rename only once the one before it
// is reported, as the dialog shows them: in a folder wider than a threaded
// slice, past folders whose contents come first, and after a failure.
TEST(SerialRunTest, EachRenameIsReportedBeforeTheNextIsMade) {
  FakeFileSystem fs;
  fs.AddFolder(u"/R");
  fs.AddFolder(u"/R/Ａ");
  fs.AddFolder(u"/R/Ａ/Ｂ");
  fs.AddFile(u"/R/Ａ/Ｂ/ｘ");
  fs.AddFile(u"/R/Ａ/ｙ");
  fs.AddFolder(u"/R/Ｗ");
  for (char16_t i = 0; i < 80; ++i)
    fs.AddFile(u"/R/Ｗ/ｆ" + std::u16string(1, u'Ａ' + i % 26) + std::u16string(1, u'ａ' + i / 26));
  fs.AddFile(u"/R/ｚ");
  fs.AddFile(u"/R/z");  // the rename of ｚ fails
  struct Counting final : Reporter {
    explicit Counting(const FakeFileSystem& fs) : fs(fs) {}
    void Converted(const char16_t*) override { Saw(); }
    void RenameFailed(const char16_t*, const char16_t*, FsError) override { Saw(); }
    void Skipped(std::u16string_view, std::u16string_view) override {}
    void FolderUnreadable(const char16_t*, FsError) override {}
    void Saw() {
      ++reports;
      if (fs.renames_attempted() != reports) {
        early.push_back(std::to_string(fs.renames_attempted()) + " renames at report " +
                        std::to_string(reports));
      }
    }
    const FakeFileSystem& fs;
    int reports = 0;
    Lines early;
  };
  Counting reporter(fs);
  const RunSummary summary = RunConversion(u"/R", fs, reporter, {.jobs = 1});
  EXPECT_EQ(summary.tally.renamed, 85u);
  EXPECT_EQ(summary.tally.failed, 1u);
  EXPECT_EQ(reporter.reports, 86);
  EXPECT_EQ(reporter.early, Lines{});
}

// Memory that runs out is seen as std::bad_alloc; these reporters raise it
// at a chosen phase of the run.
TEST_F(RunTest, RunningOutOfMemoryIsReportedAndNothingIsRenamedWhileTheTreeIsRead) {
  fs_.AddFolder(u"/R");
  fs_.AddFolder(u"/R/Ｄ");
  fs_.AddFile(u"/R/Ｄ/ａ");
  fs_.AddFile(u"/R/ｂ");
  struct RunningOut final : Reporter {
    explicit RunningOut(RunPhase phase) : phase(phase) {}
    void Converted(const char16_t*) override {}
    void RenameFailed(const char16_t*, const char16_t*, FsError) override {}
    void Skipped(std::u16string_view, std::u16string_view) override {}
    void FolderUnreadable(const char16_t*, FsError) override {}
    void Progress(RunPhase now, uint64_t) override {
      if (now == phase) throw std::bad_alloc();
    }
    RunPhase phase;
  };

  RunningOut while_reading(RunPhase::kScanning);
  const RunSummary reading = RunConversion(u"/R", fs_, while_reading);
  EXPECT_EQ(reading.status, RunStatus::kOutOfMemory);
  EXPECT_EQ(reading.tally.renamed, 0u);
  EXPECT_EQ(fs_.renames_attempted(), 0);

  RunningOut while_renaming(RunPhase::kRenaming);
  const RunSummary renaming = RunConversion(u"/R", fs_, while_renaming);
  EXPECT_EQ(renaming.status, RunStatus::kOutOfMemory);
  EXPECT_EQ(renaming.tally.renamed, 1u);  // the first rename was made and is counted
  EXPECT_EQ(fs_.Tree(u"/R"), (Paths{u"Ｄ/", u"Ｄ/a", u"ｂ"}));
}

// A stop asked for at a chosen point: the rename in hand is the last one,
// everything after it keeps its name, and the tally says what was done.
TEST(StopTest, AStoppedRunStartsNoNewRename) {
  // Sets the flag at the `stop_at`-th event of `phase` (1 for the first).
  struct Stopping final : Reporter {
    Stopping(RunPhase phase, int stop_at) : phase(phase), stop_at(stop_at) {}
    void Converted(const char16_t* path) override { lines.push_back(Utf8(path)); }
    void RenameFailed(const char16_t*, const char16_t*, FsError) override {}
    void Skipped(std::u16string_view, std::u16string_view) override {}
    void FolderUnreadable(const char16_t*, FsError) override {}
    void Progress(RunPhase now, uint64_t) override {
      if (now == phase && --stop_at == 0) stop = true;
    }
    RunPhase phase;
    int stop_at;
    std::atomic<bool> stop{false};
    Lines lines;
  };
  const struct {
    RunPhase phase;
    int stop_at;  // 0: before the run
    Lines renamed;
    RunStatus status;
  } cases[] = {
      {RunPhase::kScanning, 0, {}, RunStatus::kInterrupted},
      {RunPhase::kScanning, 1, {}, RunStatus::kInterrupted},
      {RunPhase::kRenaming, 1, {"/R/Ｄ/Ｅ/a"}, RunStatus::kInterrupted},
      {RunPhase::kRenaming, 3, {"/R/Ｄ/Ｅ/a", "/R/Ｄ/E", "/R/Ｄ/b"}, RunStatus::kInterrupted},
      // The last rename is made before the stop is seen: nothing was left.
      {RunPhase::kRenaming,
       5,
       {"/R/Ｄ/Ｅ/a", "/R/Ｄ/E", "/R/Ｄ/b", "/R/D", "/R/c"},
       RunStatus::kCompleted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stop at " << c.stop_at);
    FakeFileSystem fs;
    fs.AddFolder(u"/R");
    fs.AddFolder(u"/R/Ｄ");
    fs.AddFolder(u"/R/Ｄ/Ｅ");
    fs.AddFile(u"/R/Ｄ/Ｅ/ａ");
    fs.AddFile(u"/R/Ｄ/ｂ");
    fs.AddFile(u"/R/ｃ");
    Stopping reporter(c.phase, c.stop_at);
    if (c.stop_at == 0) reporter.stop = true;
    RunOptions options;
    options.stop = &reporter.stop;
    const RunSummary summary = RunConversion(u"/R", fs, reporter, options);
    EXPECT_EQ(summary.status, c.status);
    EXPECT_EQ(reporter.lines, c.renamed);
    EXPECT_EQ(summary.tally.renamed, c.renamed.size());
    EXPECT_EQ(fs.renames_attempted(), static_cast<int>(c.renamed.size()));
  }
}

TEST_F(RunTest, EmptyFolderTextDoesNothing) {
  fs_.AddFolder(u"/R");
  fs_.AddFile(u"/R/ａ");
  EXPECT_EQ(Run(u"").status, RunStatus::kNoFolder);
  EXPECT_TRUE(fs_.listed_folders().empty());
  EXPECT_EQ(fs_.renames_attempted(), 0);
}

TEST_F(RunTest, UnreadableFolders) {
  EXPECT_EQ(Run(u"/missing").status, RunStatus::kFolderUnreadable);

  fs_.AddFolder(u"/R");
  fs_.AddFolder(u"/R/ｌｏｃｋｅｄ");
  fs_.AddFile(u"/R/ｌｏｃｋｅｄ/ｉｎｓｉｄｅ");
  fs_.AddFile(u"/R/ｆ");
  fs_.FailListingOf(u"/R/ｌｏｃｋｅｄ", FsError::kAccessDenied);
  const RunSummary summary = Run(u"/R");
  EXPECT_EQ(summary.status, RunStatus::kCompleted);
  EXPECT_EQ(summary.folder_error, FsError::kNone);
  // Its own name still converts; what is inside stays.
  EXPECT_EQ(reporter_.lines,
            (Lines{"unreadable /R/ｌｏｃｋｅｄ: permission denied", "/R/locked", "/R/f"}));
  EXPECT_EQ(summary.tally.failed, 1u);

  const RunSummary file_summary = Run(u"/R/f");
  EXPECT_EQ(file_summary.status, RunStatus::kFolderUnreadable);
  EXPECT_EQ(file_summary.folder_error, FsError::kNotAFolder);
}

// Windows paths: "C:\" joins as "C:\\name", and a bare drive "X:" is
// addressed as its root "X:\" by the scan and the renames alike.
TEST(WindowsPathTest, DriveRootsAreJoinedWithABackslash) {
  FakeFileSystem fs(PathSyntax{u'\\', 260, true});
  fs.AddFolder(u"C:");
  fs.AddFolder(u"C:\\ＤＩＲ");
  fs.AddFile(u"C:\\ＤＩＲ\\ｆ");
  RecordingReporter reporter;
  RunConversion(u"C:\\", fs, reporter);
  EXPECT_EQ(reporter.lines, (Lines{"C:\\\\ＤＩＲ\\f", "C:\\\\DIR"}));

  fs.AddFolder(u"X:");
  fs.AddFile(u"X:\\ａ");
  reporter.lines.clear();
  RunConversion(u"X:", fs, reporter);
  EXPECT_EQ(reporter.lines, (Lines{"X:\\a"}));
  EXPECT_EQ(fs.listed_folders().back(), u"X:");
}

// Paths are never cut to fit: what would not fit is skipped whole.
TEST(PathLimitTest, ItemsBeyondTheLimitAreSkippedWhole) {
  // 16 units with the terminator: paths of up to 15 units fit.
  FakeFileSystem fs(PathSyntax{u'/', 16, false});
  fs.AddFolder(u"/R");
  fs.AddFolder(u"/R/ｄｅｅｐ");
  fs.AddFile(u"/R/ｄｅｅｐ/ｌｏｎｇｎａｍｅ");  // 16 units
  fs.AddFile(u"/R/ｄｅｅｐ/plainlong");         // too long, but nothing to convert
  fs.AddFile(u"/R/ｄｅｅｐ/ｏｋ");
  fs.AddFile(u"/R/ｆｉｔｓｅｘａｃｔｌｙ");  // 15 units
  fs.AddFolder(u"/R/ｆｏｌｄｅｒｔｏｏｌｏｎｇ");
  fs.AddFile(u"/R/ｆｏｌｄｅｒｔｏｏｌｏｎｇ/ａ");
  RecordingReporter reporter;
  const RunSummary summary = RunConversion(u"/R", fs, reporter);
  EXPECT_EQ(reporter.lines, (Lines{"skipped /R / ｆｏｌｄｅｒｔｏｏｌｏｎｇ",
                                   "skipped /R/ｄｅｅｐ / ｌｏｎｇｎａｍｅ", "/R/ｄｅｅｐ/ok",
                                   "/R/deep", "/R/fitsexactly"}));
  EXPECT_EQ(summary.tally.skipped, 2u);
  EXPECT_EQ(fs.listed_folders(), (Paths{u"/R", u"/R/ｄｅｅｐ"}));

  EXPECT_EQ(RunConversion(u"/R/ffffffffffffffff", fs, reporter).status, RunStatus::kFolderTooLong);
}

}  // namespace
}  // namespace hankaku
