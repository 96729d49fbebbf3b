// The way back cannot be turned against its user: an undo works only
// beneath the folder it is given, on journals its user wrote, and never
// beside another run on the same folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;
namespace fs = std::filesystem;

std::string LastLine(const std::string& text) {
  const Lines lines = SplitLines(text);
  return lines.empty() ? std::string() : lines.back();
}

// After a run, folders of the tree are moved away and links to an outside
// folder that holds the same new names put in their place (as someone who
// shares the folder may do): the undo renames nothing outside.
TEST(UndoConfinementTest, FoldersSwappedForLinksSinceTheRunLeadNowhereOutside) {
  const Lines swapped = {"d0", "d1", "d2/d3", "d4", "d5"};
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    TempTree tree;
    TempTree outside;
    for (const std::string& folder : swapped) {
      tree.Folder(folder);
      outside.Folder(folder);
      for (const char* name : {"ｆ１", "ｆ２"}) tree.File(folder + "/" + name);
      for (const char* name : {"f1", "f2"}) outside.File(folder + "/" + name);
    }
    ASSERT_EQ(RunCliOn(tree, {"--quiet", "--jobs", jobs}).status, 0);
    const Census outside_before = outside.TakeCensus();
    for (const std::string& folder : swapped) {
      fs::rename(tree.Path(folder), tree.Path(folder + ".away"));
      tree.Link(folder, outside.Path(folder));
    }
    const CliResult undo = RunCliOn(tree, {"--undo", "--jobs", jobs});
    EXPECT_EQ(outside.TakeCensus(), outside_before);
    EXPECT_EQ(undo.status, 1) << undo.err;
    EXPECT_EQ(undo.out, "");
    EXPECT_EQ(LastLine(undo.err),
              "hankaku-cli: 0 restored, 10 not restored; --undo again tries what was not "
              "restored");
    // The journal is kept for what may still be restored: once the folders
    // are back, the next undo restores them.
    for (const std::string& folder : swapped) {
      fs::remove(tree.Path(folder));
      fs::rename(tree.Path(folder + ".away"), tree.Path(folder));
    }
    const CliResult again = RunCliOn(tree, {"--undo", "--quiet", "--jobs", jobs});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(LastLine(again.err), "hankaku-cli: 10 restored, 0 not restored");
    EXPECT_EQ(outside.TakeCensus(), outside_before);
  }
}

ChildSetup With(const Environment& environment) {
  ChildSetup setup;
  setup.environment = environment;
  return setup;
}

Lines Files(const std::string& folder) {
  Lines names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The journal of the one run in `folder`.
std::string OnlyJournal(const std::string& folder) {
  for (const std::string& name : Files(folder)) {
    if (name.ends_with(".journal")) return folder + "/" + name;
  }
  return {};
}

// A tree of three items that a run converts, and the state folder its
// journals go to.
struct Converted {
  TempTree tree;
  TempTree place;
  Environment environment{{"XDG_STATE_HOME", place.root()}};
  Lines before;
  Lines after;

  Converted() {
    tree.Folder("Ｄ");
    tree.File("Ｄ/ｆ");
    tree.File("ｇ");
    before = tree.Items();
    const CliResult run = RunCliOn(tree, {"--quiet"}, RunAs::kCaller, With(environment));
    EXPECT_EQ(run.status, 0) << run.err;
    after = tree.Items();
  }
  std::string journals() const { return place.Path("hankaku"); }
  CliResult Run(std::vector<std::string> options) const {
    return RunCliOn(tree, std::move(options), RunAs::kCaller, With(environment));
  }
};

// What another user may have made or changed: the state folder, a folder
// above it, a journal. The journal (valid, naming the user's folder) is
// obeyed by no undo, and no run writes beside it.
TEST(StateTrustTest, WhatAnotherUserOwnsOrMayChangeIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "gives files to another user, which only root can";
  const Identity other = UnprivilegedIdentity();
  struct Case {
    const char* what;
    std::function<void(const Converted&)> make;
    std::string refusal;  // the end of the undo's message
  };
  const Case cases[] = {
      {"a journal of another user's",
       [&](const Converted& c) {
         ASSERT_EQ(chown(OnlyJournal(c.journals()).c_str(), other.uid, other.gid), 0);
       },
       "not the user's own: another user owns it, or may change it or a folder above it; "
       "nothing was restored"},
      {"a journal others may write",
       [](const Converted& c) { ASSERT_EQ(chmod(OnlyJournal(c.journals()).c_str(), 0666), 0); },
       "not the user's own: another user owns it, or may change it or a folder above it; "
       "nothing was restored"},
      {"a state folder of another user's",
       [&](const Converted& c) {
         ASSERT_EQ(chown(c.journals().c_str(), other.uid, other.gid), 0);
         ASSERT_EQ(chmod(c.journals().c_str(), 0777), 0);
       },
       "not the user's own: another user owns it, or may change it or a folder above it; "
       "nothing was restored"},
      {"a folder above it that others may write",
       [](const Converted& c) { ASSERT_EQ(chmod(c.place.root().c_str(), 0777), 0); },
       "not the user's own: another user owns it, or may change it or a folder above it; "
       "nothing was restored"},
      {"a FIFO of a journal's name",
       [](const Converted& c) {
         const std::string fifo = c.journals() + "/run-00000000000000000009.journal";
         ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
       },
       "not a regular file; nothing was restored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted converted;
    c.make(converted);
    const CliResult undo = converted.Run({"--undo"});
    EXPECT_EQ(undo.status, 2) << undo.err;
    EXPECT_TRUE(undo.err.ends_with(c.refusal + "\n")) << undo.err;
    EXPECT_EQ(converted.tree.Items(), converted.after);
    // A run refuses a state folder it may not trust, and renames nothing;
    // where only a journal is not the user's own, the run goes on beside it.
    converted.tree.File("ｈ");
    const bool folder_refused = std::string(c.what).find("folder") != std::string::npos;
    const CliResult run = converted.Run({"--quiet"});
    EXPECT_EQ(run.status, folder_refused ? 2 : 0) << run.err;
    EXPECT_EQ(fs::exists(converted.tree.Path("ｈ")), folder_refused);
  }
}

// An undo while a run works on the same folder (named another way) stops,
// and so does a second run; with --wait it waits, and takes the run back
// once it is done.
TEST(FolderLockTest, RunsAndUndosOnOneFolderNeverWorkAtOnce) {
  TempTree tree;
  TempTree elsewhere;
  for (int i = 0; i < 20000; ++i) tree.File(FullWidth("f" + std::to_string(i)));
  const Lines before = tree.Items();
  const std::string link = elsewhere.Path("link");
  ASSERT_EQ(symlink(tree.root().c_str(), link.c_str()), 0);
  CliProcess run({"--jobs", "1", tree.root()});
  // One thread: each rename waits for its line, so the run holds on until
  // its output is read.
  ASSERT_EQ(run.Skip(1000), 1000u);
  const std::string busy = "is working on '" + tree.root() + "'; nothing was ";
  const CliResult undo = RunCli({"--undo", link + "/"});
  EXPECT_EQ(undo.status, 2);
  EXPECT_NE(undo.err.find(busy + "restored (--wait waits for it to end)"), std::string::npos)
      << undo.err;
  const CliResult second = RunCli({tree.root()});
  EXPECT_EQ(second.status, 2);
  EXPECT_NE(second.err.find(busy + "renamed"), std::string::npos) << second.err;
  EXPECT_EQ(RunCli({"--dry-run", "--quiet", tree.root()}).status, 0) << "a dry run changes nothing";

  CliProcess waiting({"--undo", "--wait", "--quiet", link});
  run.ReadToEnd();
  EXPECT_EQ(WEXITSTATUS(run.Wait()), 0) << run.Err();
  const int status = waiting.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << waiting.Err();
  EXPECT_EQ(tree.Items(), before);
}

// The state folder beneath FOLDER, on a way of full-width names: neither it
// nor a folder on the way is renamed, so the printed undo finds the run;
// a dry run says so beforehand. An undo that finds no state folder makes
// none.
TEST(StateFolderInsideTest, TheStateFolderAndTheWayToItStay) {
  TempTree tree;
  tree.Folder("ｓｔａｔｅ/ｘ");
  tree.File("ｓｔａｔｅ/ｙ");
  tree.File("ｚ");
  const Lines before = tree.Items();
  const ChildSetup setup = With({{"XDG_STATE_HOME", tree.Path("ｓｔａｔｅ/ｘ")}});
  const std::string why = "holds the journals that take the run back";
  const CliResult dry = RunCliOn(tree, {"--dry-run", "--quiet"}, RunAs::kCaller, setup);
  EXPECT_EQ(
      SplitLines(dry.err),
      (Lines{"hankaku-cli: would fail to rename 'R/ｓｔａｔｅ/ｘ' to 'R/ｓｔａｔｅ/x': " + why,
             "hankaku-cli: would fail to rename 'R/ｓｔａｔｅ' to 'R/state': " + why,
             "hankaku-cli: 2 to rename, 2 would fail, 0 skipped"}))
      << dry.err;
  EXPECT_EQ(tree.Items(), before);
  // No state folder was made by the dry run: the run makes it.
  const CliResult run = RunCliOn(tree, {"--quiet"}, RunAs::kCaller, setup);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(SplitLines(run.err).size(), 3u) << run.err;
  EXPECT_EQ(tree.Items(),
            (Lines{"z", "ｓｔａｔｅ/", "ｓｔａｔｅ/y", "ｓｔａｔｅ/ｘ/", "ｓｔａｔｅ/ｘ/hankaku/",
                   "ｓｔａｔｅ/ｘ/hankaku/" + Files(tree.Path("ｓｔａｔｅ/ｘ/hankaku"))[0]}));
  const CliResult undo = RunCliOn(tree, {"--undo", "--quiet"}, RunAs::kCaller, setup);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(tree.Items(), (Lines{"ｓｔａｔｅ/", "ｓｔａｔｅ/ｘ/", "ｓｔａｔｅ/ｘ/hankaku/",
                                 "ｓｔａｔｅ/ｙ", "ｚ"}));

  TempTree other;
  other.File("ｚ");
  const std::string nowhere = other.Path("ｎｏｗｈｅｒｅ");
  const CliResult none =
      RunCliOn(other, {"--undo"}, RunAs::kCaller, With({{"XDG_STATE_HOME", nowhere}}));
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "hankaku-cli: no run on 'R' is left to take back\n");
  EXPECT_FALSE(fs::exists(nowhere));
}

// Journals that cannot be a run's, or hold nothing to take back, never cost
// the user the run before them: a header alone (a run killed before its
// first rename), a sparse file of six gigabytes after it, a line longer
// than any journal holds. Each is read in little memory and passed over or
// set aside; the undo then takes back the real run.
TEST(JournalShapeTest, JournalsOfNoRunAreReadInLittleMemoryAndPassedOver) {
  struct Case {
    const char* what;
    std::function<void(int fd, const std::string& header)> write;
    bool set_aside;
  };
  const Case cases[] = {
      {"a header alone", [](int, const std::string&) {}, false},
      {"six sparse gigabytes",
       [](int fd, const std::string& header) {
         ASSERT_EQ(ftruncate(fd, (off_t{6} << 30) + static_cast<off_t>(header.size())), 0);
       },
       false},
      {"a line longer than any",
       [](int fd, const std::string&) {
         const std::string line(3 << 20, 'x');
         ASSERT_EQ(write(fd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted converted;
    const std::string real = OnlyJournal(converted.journals());
    std::string bytes;
    {
      std::ifstream in(real, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The header is the first record: up to its sum line's end.
    const std::string header = bytes.substr(0, bytes.find('\n', bytes.find("sum\t")) + 1);
    const std::string planted = converted.journals() + "/run-00000000000000000007.journal";
    const int fd = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
    c.write(fd, header);
    close(fd);
    // A dry run looks past it too, and changes nothing.
    const CliResult dry = converted.Run({"--undo", "--dry-run", "--quiet"});
    EXPECT_EQ(dry.status, c.set_aside ? 2 : 0) << dry.err;
    EXPECT_EQ(Files(converted.journals()).size(), 2u);
    const CliResult undo = converted.Run({"--undo", "--quiet"});
    if (c.set_aside) {
      EXPECT_EQ(undo.status, 2) << undo.err;
      EXPECT_NE(undo.err.find("is damaged at byte " + std::to_string(header.size())),
                std::string::npos)
          << undo.err;
      EXPECT_EQ(Files(converted.journals()).size(), 2u);
      EXPECT_TRUE(fs::exists(converted.journals() + "/run-00000000000000000007.damaged"));
      EXPECT_EQ(converted.tree.Items(), converted.after);
      continue;
    }
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(converted.tree.Items(), converted.before);
    EXPECT_EQ(Files(converted.journals()), Lines{}) << "both are gone";
  }
}

// A run on "." reaches items whose paths from "." are as long as a path
// can be: the printed undo names the folder absolutely, which is longer,
// and still reaches every item, and the journal is marked taken back only
// once they are restored.
TEST(DeepUndoTest, AnUndoReachesWhatTheRunReachedHoweverFolderIsSpelled) {
  TempTree tree;
  const std::string level(100, 'd');
  const size_t levels = (4095 - 2 - 110) / (1 + level.size());
  const int deepest = tree.Nest(level, levels);
  // "./" and the levels, then a name that takes the path to 4,095 units.
  const size_t room = 4095 - 1 - levels * (1 + level.size()) - 1;
  const std::string name = "ｃ" + std::string(room - 1, 'x');
  WriteFileAt(deepest, name, "deep");
  close(deepest);
  ChildSetup setup;
  setup.current_folder = tree.root();
  const CliResult run = RunCli({"--quiet", "."}, RunAs::kCaller, setup);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string hint = "undo: hankaku-cli --undo ";
  ASSERT_NE(run.err.find(hint + "'" + tree.root() + "'"), std::string::npos) << run.err;
  const CliResult undo = RunCli({"--undo", "--quiet", tree.root()});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(LastLine(undo.err), "hankaku-cli: 1 restored, 0 not restored");
  const Lines items = tree.Items();
  EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                          [&](const std::string& item) { return item.ends_with(name); }));
  EXPECT_EQ(RunCli({"--undo", tree.root()}).status, 2) << "taken back once";
}

// On a chain of folders, each with names to convert, a batch names its
// folder from the nearest batch written: its journal on eight threads is
// about as long as on one. Before, each batch named its folder from its own
// thread's batch before, mostly elsewhere in the tree: 1.75 times as long.
TEST(JournalSizeTest, ADeepTreesJournalIsAboutAsLongOnEightThreadsAsOnOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "how many batches find no batch written before them depends on the timing, "
                  "which the sanitizers change";
#endif
  const auto journal_size = [](const char* jobs) {
    TempTree tree;
    TempTree place;
    std::string path;
    for (int level = 0; level < 300; ++level) {
      path += (path.empty() ? "" : "/") + std::string("ｄｉｒ");
      tree.Folder(path);
      for (const char* name : {"ｆ0", "ｆ1", "ｆ2"}) tree.File(path + "/" + name);
    }
    const CliResult run = RunCliOn(tree, {"--quiet", "--jobs", jobs}, RunAs::kCaller,
                                   With({{"XDG_STATE_HOME", place.root()}}));
    EXPECT_EQ(run.status, 0) << run.err;
    return fs::file_size(OnlyJournal(place.Path("hankaku")));
  };
  const uintmax_t one = journal_size("1");
  const uintmax_t eight = journal_size("8");
  EXPECT_LE(eight, one + one * 35 / 100) << one << " bytes on one thread";
}

// Journals whose run can no longer be taken back, because their folder is
// gone from a file system that is there, go with the next run; those of a
// folder on a disk that is away (here a tmpfs unmounted) stay for when it
// is back.
TEST(JournalRetentionTest, JournalsOfFoldersGoneForGoodGoAndThoseOfAbsentDisksStay) {
  TempTree place;
  const ChildSetup setup = With({{"XDG_STATE_HOME", place.root()}});
  TempTree disk;
  const std::string mount_point = disk.Path("usb");
  disk.Folder("usb");
  if (geteuid() != 0 || mount("none", mount_point.c_str(), "tmpfs", 0, nullptr) != 0) {
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  std::string away_journal;
  {
    disk.Folder("usb/docs");
    disk.File("usb/docs/ｆ");
    ASSERT_EQ(RunCli({"--quiet", mount_point + "/docs"}, RunAs::kCaller, setup).status, 0);
    away_journal = OnlyJournal(place.Path("hankaku"));
    ASSERT_EQ(umount(mount_point.c_str()), 0);
  }
  std::string gone_journal;
  {
    TempTree removed;
    removed.File("ｇ");
    ASSERT_EQ(RunCliOn(removed, {"--quiet"}, RunAs::kCaller, setup).status, 0);
    for (const std::string& name : Files(place.Path("hankaku"))) {
      if (place.Path("hankaku/" + name) != away_journal && name.ends_with(".journal")) {
        gone_journal = place.Path("hankaku/" + name);
      }
    }
  }
  ASSERT_FALSE(gone_journal.empty());
  TempTree next;
  next.File("ｈ");
  ASSERT_EQ(RunCliOn(next, {"--quiet"}, RunAs::kCaller, setup).status, 0);
  EXPECT_FALSE(fs::exists(gone_journal)) << "its folder was removed from this disk";
  EXPECT_TRUE(fs::exists(away_journal)) << "its disk is only away";
}

// A store that cannot record the undo is found before anything is
// restored, or every later undo would take the same run back again.
TEST(JournalStoreTest, AStoreThatCannotBeWrittenIsFoundBeforeAnyRestore) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in any folder";
  const Converted converted;
  ASSERT_EQ(chmod(converted.journals().c_str(), 0500), 0);
  const CliResult undo = converted.Run({"--undo"});
  ASSERT_EQ(chmod(converted.journals().c_str(), 0700), 0);
  EXPECT_EQ(undo.status, 2);
  EXPECT_NE(undo.err.find("as being taken back: permission denied; nothing was restored"),
            std::string::npos)
      << undo.err;
  EXPECT_EQ(converted.tree.Items(), converted.after);
  EXPECT_EQ(converted.Run({"--undo", "--quiet"}).status, 0);
  EXPECT_EQ(converted.tree.Items(), converted.before);
}

// Started with standard output or error closed, the run's journal takes
// neither's number: the output that cannot be written is a write error,
// and the journal still takes the run back.
TEST(ClosedStreamsTest, AJournalNeverTakesTheNumberOfAStandardStream) {
  for (const int closed : {STDOUT_FILENO, STDERR_FILENO}) {
    SCOPED_TRACE(closed == STDOUT_FILENO ? ">&-" : "2>&-");
    TempTree tree;
    tree.Folder("Ｄ");
    tree.File("Ｄ/ｆ");
    const Lines before = tree.Items();
    ChildSetup setup;
    setup.closed = {closed};
    const CliResult run = RunCliOn(tree, {}, RunAs::kCaller, setup);
    if (closed == STDOUT_FILENO) {
      EXPECT_EQ(run.status, 1);
      EXPECT_NE(run.err.find("write error"), std::string::npos) << run.err;
    }
    EXPECT_EQ(tree.Items(), (Lines{"D/", "D/f"}));
    const CliResult undo = RunCliOn(tree, {"--undo"});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(tree.Items(), before);
  }
}

}  // namespace
}  // namespace hankaku
