// Runs on several threads against the same run on one, on seeded random
// trees in the in-memory file system: deep and wide, names of one folder
// that convert alike, names already taken, renames and listings that fail,
// links. Reports, tallies and final trees must be identical, every rename
// planned in the journal before it is made, and a stopped run must report
// every rename it made.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/arena.h"
#include "engine/dry_run_file_system.h"
#include "engine/entry_list.h"
#include "engine/list_filler.h"
#include "engine/ordered_report.h"
#include "engine/rename_journal.h"
#include "engine/run_conversion.h"
#include "engine/scheduler.h"
#include "engine/serial_order.h"
#include "engine/thread_sizing.h"
#include "tests/fake_file_system.h"
#include "tests/random_tree.h"
#include "tests/recording_reporter.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;
using Paths = std::vector<std::u16string>;

// Records each folder's batch, and can refuse one folder's.
class TestJournal final : public RenameJournal {
 public:
  explicit TestJournal(std::u16string refused = {}) : refused_(std::move(refused)) {}

  FsError Planned(JournalLane&, std::u16string_view folder,
                  std::span<const PlannedRename> renames) override {
    const std::lock_guard lock(mutex_);
    if (folder == refused_) return FsError::kNoSpace;
    auto& batch = batches_[std::u16string(folder)];
    if (!batch.empty()) ++twice_;
    for (const PlannedRename& rename : renames) {
      batch.emplace(std::u16string(rename.old_name), std::u16string(rename.new_name));
    }
    return FsError::kNone;
  }
  FsError Failed(std::u16string_view folder, const PlannedRename& rename, FsError) override {
    const std::lock_guard lock(mutex_);
    if (!IsPlanned(folder, rename.old_name, rename.new_name)) ++unplanned_failures_;
    ++failures_;
    return FsError::kNone;
  }

  bool IsPlanned(std::u16string_view folder, std::u16string_view old_name,
                 std::u16string_view new_name) const {
    const auto batch = batches_.find(std::u16string(folder));
    return batch != batches_.end() &&
           batch->second.contains({std::u16string(old_name), std::u16string(new_name)});
  }
  std::mutex& mutex() { return mutex_; }
  int twice() const { return twice_; }
  int failures() const { return failures_; }
  int unplanned_failures() const { return unplanned_failures_; }

 private:
  const std::u16string refused_;
  std::mutex mutex_;
  std::map<std::u16string, std::set<std::pair<std::u16string, std::u16string>>> batches_;
  int twice_ = 0;
  int failures_ = 0;
  int unplanned_failures_ = 0;
};

// Passes every call on to a file system, checking that each rename was
// planned; counts the renames made and sets `stop` after the chosen number.
class CheckedFileSystem final : public FileSystem {
 public:
  struct Shared {
    TestJournal& journal;
    std::atomic<bool>& stop;
    int stop_after;
    // How long each listing and rename waits first, as on a share.
    std::chrono::microseconds delay{0};
    // The threads that listed or renamed.
    std::mutex mutex{};
    std::set<std::thread::id> threads{};
    std::atomic<int> made = 0;
    std::atomic<int> unplanned = 0;
  };

  CheckedFileSystem(std::unique_ptr<FileSystem> own, FileSystem& fs, Shared& shared)
      : own_(std::move(own)), fs_(fs), shared_(shared) {}

  PathSyntax syntax() const override { return fs_.syntax(); }
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override {
    Called();
    return fs_.ListFolder(path, in, visitor);
  }
  FsError Exists(FolderRef in, const char16_t* path) override { return fs_.Exists(in, path); }
  FsError Rename(FolderRef in, const char16_t* from, const char16_t* to, size_t name_pos) override {
    Called();
    {
      const std::lock_guard lock(shared_.journal.mutex());
      if (!shared_.journal.IsPlanned(std::u16string_view(from, name_pos - 1), from + name_pos,
                                     to + name_pos)) {
        ++shared_.unplanned;
      }
    }
    const FsError error = fs_.Rename(in, from, to, name_pos);
    if (error == FsError::kNone && ++shared_.made == shared_.stop_after) shared_.stop = true;
    return error;
  }
  void ReleaseFolder(KeptFolder kept) override { fs_.ReleaseFolder(kept); }
  std::unique_ptr<FileSystem> ForWorker(unsigned workers) override {
    std::unique_ptr<FileSystem> own = fs_.ForWorker(workers);
    if (own == nullptr) return nullptr;
    FileSystem& fs = *own;
    return std::make_unique<CheckedFileSystem>(std::move(own), fs, shared_);
  }

 private:
  void Called() {
    {
      const std::lock_guard lock(shared_.mutex);
      shared_.threads.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(shared_.delay);
  }

  std::unique_ptr<FileSystem> own_;
  FileSystem& fs_;
  Shared& shared_;
};

struct Outcome {
  Lines lines;
  RunStatus status;
  FsError folder_error;
  uint64_t renamed, failed, skipped;
  Paths tree;
  int made;
  size_t threads;
};

struct Setup {
  unsigned seed;
  unsigned jobs;
  bool dry_run = false;
  int stop_after = 0;           // renames made before the stop is asked for; 0: never
  std::u16string refused = {};  // the folder whose batch the journal refuses
  ThreadSizing* sizing = nullptr;
  std::chrono::microseconds call_delay{0};  // see CheckedFileSystem
};

Outcome RunOn(const Setup& setup) {
  FakeFileSystem fake;
  MakeRandomTree(fake, setup.seed);
  TestJournal journal(setup.refused);
  std::atomic<bool> stop = false;
  CheckedFileSystem::Shared shared{journal, stop, setup.stop_after, setup.call_delay};
  CheckedFileSystem checked(nullptr, fake, shared);
  DryRunFileSystem dry_run(checked);
  RecordingReporter reporter;
  RunOptions options;
  options.jobs = setup.jobs;
  // Two threads sleep on a lock they find taken; more try it first.
  options.cpus_to_spare = setup.jobs > 2;
  options.journal = &journal;
  options.stop = &stop;
  options.thread_sizing = setup.sizing;
  const RunSummary summary = RunConversion(
      u"/R", setup.dry_run ? static_cast<FileSystem&>(dry_run) : checked, reporter, options);
  EXPECT_EQ(journal.twice(), 0) << "a folder's batch was planned twice";
  EXPECT_EQ(shared.unplanned, 0) << "renames made without being planned";
  EXPECT_EQ(journal.unplanned_failures(), 0);
  if (!setup.dry_run) {
    EXPECT_EQ(static_cast<uint64_t>(journal.failures()),
              summary.tally.failed - std::count_if(reporter.lines.begin(), reporter.lines.end(),
                                                   [](const std::string& line) {
                                                     return line.starts_with("unreadable");
                                                   }));
  }
  return Outcome{reporter.lines,        summary.status,       summary.folder_error,
                 summary.tally.renamed, summary.tally.failed, summary.tally.skipped,
                 fake.Tree(u"/R"),      shared.made,          shared.threads.size()};
}

void ExpectSame(const Outcome& serial, const Outcome& threaded, const std::string& what) {
  EXPECT_EQ(threaded.lines, serial.lines) << what;
  EXPECT_EQ(threaded.status, serial.status) << what;
  EXPECT_EQ(threaded.renamed, serial.renamed) << what;
  EXPECT_EQ(threaded.failed, serial.failed) << what;
  EXPECT_EQ(threaded.skipped, serial.skipped) << what;
  EXPECT_TRUE(threaded.tree == serial.tree) << what << ": final trees differ";
}

TEST(ParallelRunTest, EveryThreadCountGivesTheSerialRunsReportTalliesAndTree) {
  for (unsigned seed = 1; seed <= 24; ++seed) {
    for (const bool dry_run : {false, true}) {
      const Outcome serial = RunOn({.seed = seed, .jobs = 1, .dry_run = dry_run});
      ASSERT_EQ(serial.status, RunStatus::kCompleted);
      ASSERT_GT(serial.renamed, 0u) << "seed " << seed;
      for (const unsigned jobs : {2u, 3u, 8u}) {
        ExpectSame(serial, RunOn({.seed = seed, .jobs = jobs, .dry_run = dry_run}),
                   "seed " + std::to_string(seed) + " jobs " + std::to_string(jobs) +
                       (dry_run ? " dry run" : ""));
      }
    }
  }
}

// A sizing that adds a thread each time it is asked, up to its most.
class GrowAtEachAsk final : public ThreadSizing {
 public:
  explicit GrowAtEachAsk(unsigned most) : most_(most) {}
  unsigned most() const override { return most_; }
  std::chrono::nanoseconds ThreadCpuTime() const override { return std::chrono::nanoseconds(0); }
  unsigned Workers(const WorkSample& sample) override {
    return std::min(most_, sample.workers + 1);
  }

 private:
  const unsigned most_;
};

std::chrono::nanoseconds CpuTime() {
  timespec time;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Threads that join while the run goes, in the scan or in the renames,
// change nothing of what it prints or leaves: at every count the pool
// takes, the same as one thread. Grown by a sizing that adds one at each
// ask, and by the command line's own, as the platform's CPU time tells it
// that the threads wait, over calls that wait as a share's do.
TEST(ParallelRunTest, AGrowingPoolGivesTheSerialRunsReportTalliesAndTree) {
  const struct {
    const char* what;
    std::function<std::unique_ptr<ThreadSizing>()> make;  // one for each run
  } cases[] = {
      {"a thread more at each ask", [] { return std::make_unique<GrowAtEachAsk>(8); }},
      // A machine of 64 CPUs, so that the sanitizers' slower code stays far
      // from taking an eighth of them.
      {"calls that wait", [] { return std::make_unique<GrowWhileWaiting>(8, 64, &CpuTime); }}};
  // Trees of a hundred folders and more beside the deep chain: work for
  // more threads than two (a chain gives none, and does not grow the pool).
  const unsigned seeds[] = {1, 2, 5, 6, 9, 13, 15, 20};
  for (const auto& c : cases) {
    for (const unsigned seed : seeds) {
      for (const bool dry_run : {false, true}) {
        const std::string what =
            std::string(c.what) + ", seed " + std::to_string(seed) + (dry_run ? ", dry run" : "");
        const Outcome serial = RunOn({.seed = seed, .jobs = 1, .dry_run = dry_run});
        const std::unique_ptr<ThreadSizing> sizing = c.make();
        const Outcome grown = RunOn({.seed = seed,
                                     .jobs = 2,
                                     .dry_run = dry_run,
                                     .sizing = sizing.get(),
                                     .call_delay = std::chrono::milliseconds(2)});
        ExpectSame(serial, grown, what);
        // Threads beyond the two it started with called the file system:
        // the pool grew while the run went.
        EXPECT_GT(grown.threads, 2u) << what;
      }
    }
  }
}

// A sizing whose samples must last longer than the run is never asked: the
// pool keeps the threads it started with.
TEST(ParallelRunTest, ASampleShorterThanTheSizingAsksForGrowsNothing) {
  class AskedAfterAnHour final : public ThreadSizing {
   public:
    unsigned most() const override { return 8; }
    std::chrono::nanoseconds ThreadCpuTime() const override { return {}; }
    std::chrono::nanoseconds least_sample() const override { return std::chrono::hours(1); }
    unsigned Workers(const WorkSample&) override { return 8; }
  } sizing;
  const Outcome serial = RunOn({.seed = 1, .jobs = 1});
  const Outcome run = RunOn(
      {.seed = 1, .jobs = 2, .sizing = &sizing, .call_delay = std::chrono::microseconds(300)});
  ExpectSame(serial, run, "seed 1");
  EXPECT_EQ(run.threads, 2u);
}

// The random trees hold what the comparison is meant to cover.
TEST(ParallelRunTest, TheRandomTreesHoldEveryCaseCompared) {
  bool taken = false, unreadable = false, invalid = false, deep = false;
  for (unsigned seed = 1; seed <= 24; ++seed) {
    const Outcome serial = RunOn({.seed = seed, .jobs = 1});
    for (const std::string& line : serial.lines) {
      taken |= line.ends_with("already exists");
      unreadable |= line.starts_with("unreadable");
      invalid |= line.ends_with("name not allowed");
      deep |= line.find("/ｄ/d/ｄ/d/ｄ/d/ｄ/d/ｄ/d/ｄ/d") != std::string::npos;
    }
  }
  EXPECT_TRUE(taken);
  EXPECT_TRUE(unreadable);
  EXPECT_TRUE(invalid);
  EXPECT_TRUE(deep);
}

// A stop asked for halfway: no rename starts after it, and every rename
// made, on whichever thread, is reported.
TEST(ParallelRunTest, AStoppedRunReportsEveryRenameItMade) {
  for (const unsigned jobs : {1u, 2u, 8u}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      const Outcome full = RunOn({.seed = seed, .jobs = 1});
      const int stop_after = static_cast<int>(full.renamed / 2) + 1;
      const Outcome stopped = RunOn({.seed = seed, .jobs = jobs, .stop_after = stop_after});
      const std::string what = "seed " + std::to_string(seed) + " jobs " + std::to_string(jobs);
      EXPECT_EQ(stopped.status, RunStatus::kInterrupted) << what;
      EXPECT_EQ(stopped.renamed, static_cast<uint64_t>(stopped.made)) << what;
      // Each thread finishes at most the rename in hand.
      EXPECT_LE(stopped.made, stop_after + static_cast<int>(jobs) - 1) << what;
      const auto converted =
          std::count_if(stopped.lines.begin(), stopped.lines.end(),
                        [](const std::string& line) { return line.starts_with("/R"); });
      EXPECT_EQ(converted, stopped.made) << what;
    }
  }
}

// A journal that cannot record a folder's batch: nothing of that folder is
// renamed, the run stops, and what was renamed is reported.
TEST(ParallelRunTest, ARefusedBatchStopsTheRunAndLeavesItsFolderAlone) {
  for (const unsigned jobs : {1u, 3u}) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
      const Outcome stopped = RunOn({.seed = seed, .jobs = jobs, .refused = u"/R"});
      const std::string what = "seed " + std::to_string(seed) + " jobs " + std::to_string(jobs);
      EXPECT_EQ(stopped.status, RunStatus::kJournalFailed) << what;
      EXPECT_EQ(stopped.folder_error, FsError::kNoSpace) << what;
      EXPECT_EQ(stopped.renamed, static_cast<uint64_t>(stopped.made)) << what;
      FakeFileSystem original;
      MakeRandomTree(original, seed);
      Paths top, original_top;
      for (const std::u16string& path : stopped.tree) {
        if (path.find(u'/') >= path.size() - 1) top.push_back(path);
      }
      for (const std::u16string& path : original.Tree(u"/R")) {
        if (path.find(u'/') >= path.size() - 1) original_top.push_back(path);
      }
      EXPECT_EQ(top, original_top) << what << ": an item of the refused folder was renamed";
    }
  }
}

// The caller numbers the folders for the threads' renames while the scan
// goes on, as far as they are listed, in serial renaming order: the
// numbers and the lists handed to the threads are those of a numbering
// after the scan, and what the scan left out is told only once it is over,
// in serial order too.
TEST(ParallelRunTest, TheFoldersAreNumberedAsTheScanListsThem) {
  FakeFileSystem fs;
  RunOptions options;
  RunControl control(options);
  Scheduler scheduler(fs, control, 2);
  ASSERT_TRUE(scheduler.threaded());
  Arena& arena = scheduler.arena();
  const auto add = [&arena](EntryList& list, const std::u16string& name, bool is_folder) {
    ListFiller filler;
    filler.Start(list, arena);
    return filler.Add(name, is_folder)->children;
  };
  constexpr uint32_t kUnnumbered = 99;
  std::vector<EntryList*> lists;
  const auto folder = [&](EntryList& list, const std::u16string& name) {
    EntryList* children = add(list, name, true);
    children->order = kUnnumbered;
    lists.push_back(children);
    return children;
  };
  // /R: a (a1 with a file, a2 empty), b (unreadable), c (a link), a file,
  // and a name too long to reach.
  EntryList root(arena, nullptr, u"/R");
  root.order = kUnnumbered;
  EntryList* a = folder(root, u"a");
  EntryList* b = folder(root, u"b");
  EntryList* c = folder(root, u"c");
  add(root, u"f", false);
  ListFiller skipping;
  skipping.Start(root, arena);
  skipping.NoteSkipped(u"long");
  c->listed.store(true);
  root.listed.store(true);
  EntryList* a1 = folder(*a, u"a1");
  EntryList* a2 = folder(*a, u"a2");
  add(*a, u"g", false);
  a->listed.store(true);
  add(*a1, u"h", false);
  b->set_scan_error(FsError::kAccessDenied);

  RecordingReporter reporter;
  OrderedReport report(reporter, scheduler, fs.syntax());
  SerialOrder order(fs.syntax());
  const auto numbers = [&] {
    std::vector<uint32_t> orders{root.order};
    for (const EntryList* list : lists) orders.push_back(list->order);
    return orders;
  };
  //                                       root         a            b            c  a1 a2
  order.Follow(root);  // a1 is not listed yet
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{kUnnumbered, kUnnumbered, kUnnumbered, kUnnumbered,
                                              kUnnumbered, kUnnumbered}));
  a1->listed.store(true);
  order.Follow(root);
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{kUnnumbered, kUnnumbered, kUnnumbered, kUnnumbered, 0,
                                              kUnnumbered}));
  a2->listed.store(true);
  order.Follow(root);  // up to b, not listed yet
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{kUnnumbered, 2, kUnnumbered, kUnnumbered, 0, 1}));
  EXPECT_TRUE(reporter.lines.empty());

  b->listed.store(true);
  order.Finish(root);
  const std::vector<EntryList*> folders = order.TakeFolders();
  EXPECT_TRUE(reporter.lines.empty());
  report.ReportScan(order.TakeLeftOut());
  EXPECT_EQ(numbers(), (std::vector<uint32_t>{5, 2, 3, 4, 0, 1}));
  EXPECT_EQ(folders, (std::vector<EntryList*>{a1, a, &root}));  // those with entries
  EXPECT_EQ(reporter.lines,
            (Lines{"skipped /R / long",
                   "unreadable /R/b: " + std::string(Describe(FsError::kAccessDenied))}));
  EXPECT_EQ(report.tally().skipped, 1u);
  EXPECT_EQ(report.tally().failed, 1u);
}

}  // namespace
}  // namespace hankaku
