// The engine over the real POSIX file system, on temporary folders.
#include "platform/posix_file_system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/run_conversion.h"
#include "tests/fuse_mirror.h"
#include "tests/recording_reporter.h"
#include "tests/temp_tree.h"
#include "tests/tree_run_test.h"

// The statx calls of this process while `g_count_statx` is set: the
// look-ups of a folder's device.
namespace {
std::atomic<bool> g_count_statx = false;
std::atomic<int> g_statx_calls = 0;
}  // namespace

extern "C" int statx(int dir_fd, const char* __restrict path, int flags, unsigned mask,
                     struct statx* __restrict status) noexcept {
  using Statx = int (*)(int, const char*, int, unsigned, struct statx*);
  static const auto next = reinterpret_cast<Statx>(dlsym(RTLD_NEXT, "statx"));
  if (g_count_statx) ++g_statx_calls;
  return next(dir_fd, path, flags, mask, status);
}

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

using PosixRunTest = TreeRunTest<TempTree, PosixFileSystem>;

TEST_F(PosixRunTest, ConvertsATreeInOrderAndASecondRunHasNothingToDo) {
  tree_.Folder("ＡＢＣ");
  tree_.File("ＡＢＣ/ｘ．ｔｘｔ");
  tree_.File("ｍｅｍｏ（１）．ｔｘｔ");
  EXPECT_EQ(Run().status, RunStatus::kCompleted);
  EXPECT_EQ(reporter_.lines, (Lines{"R/ＡＢＣ/x.txt", "R/ABC", "R/memo（1）.txt"}));
  EXPECT_EQ(tree_.Items(), (Lines{"ABC/", "ABC/x.txt", "memo（1）.txt"}));

  const RunSummary again = Run();
  EXPECT_EQ(again.tally.renamed, 0u);
  EXPECT_TRUE(reporter_.lines.empty());
}

TEST_F(PosixRunTest, AFolderThatKeepsItsNameHasItsContentsConverted) {
  tree_.Folder("keep/ｓｕｂ");
  tree_.File("keep/ｓｕｂ/ｆ");
  Run();
  EXPECT_EQ(reporter_.lines, (Lines{"R/keep/ｓｕｂ/f", "R/keep/sub"}));
  EXPECT_EQ(tree_.Items(), (Lines{"keep/", "keep/sub/", "keep/sub/f"}));
}

TEST_F(PosixRunTest, NeverReplacesAnExistingItem) {
  tree_.File("ａ", "full-width");
  tree_.File("a", "ascii");
  tree_.Folder("Ｄ");
  tree_.Folder("D");
  tree_.File("D/inside");
  const RunSummary summary = Run();
  EXPECT_EQ(reporter_.lines,
            (Lines{"failed R/Ｄ -> R/D: already exists", "failed R/ａ -> R/a: already exists"}));
  EXPECT_EQ(summary.tally.failed, 2u);
  EXPECT_EQ(tree_.Items(), (Lines{"D/", "D/inside", "a", "Ｄ/", "ａ"}));
}

TEST_F(PosixRunTest, NamesThatAreNotUtf8KeepTheirBytes) {
  const std::string sjis = "\x95\xF1\x8D\x90";  // 報告 in Shift_JIS
  tree_.Folder(sjis + "ＤＩＲ");
  tree_.File(sjis + "ＤＩＲ/" + sjis + "ｆ．ｔｘｔ");
  Run();
  EXPECT_EQ(tree_.Items(), (Lines{sjis + "DIR/", sjis + "DIR/" + sjis + "f.txt"}));
  EXPECT_EQ(reporter_.lines,
            (Lines{"R/" + sjis + "ＤＩＲ/" + sjis + "f.txt", "R/" + sjis + "DIR"}));
}

TEST_F(PosixRunTest, LinksAreRenamedButNeverFollowed) {
  TempTree outside;
  outside.Folder("ｏｕｔ");
  outside.File("ｏｕｔ/ｆ");
  tree_.Link("ｌｉｎｋ", outside.root());
  tree_.Link("ｌｏｏｐ", ".");
  tree_.Link("ｄａｎｇｌｉｎｇ", "missing");
  Run();
  std::sort(reporter_.lines.begin(), reporter_.lines.end());  // all files: listing order
  EXPECT_EQ(reporter_.lines, (Lines{"R/dangling", "R/link", "R/loop"}));
  EXPECT_EQ(tree_.Items(), (Lines{"dangling@", "link@", "loop@"}));
  EXPECT_EQ(outside.Items(), (Lines{"ｏｕｔ/", "ｏｕｔ/ｆ"}));
}

TEST_F(PosixRunTest, AnItemThatVanishedSinceTheScanIsAFailure) {
  // Removes one file when the first rename comes.
  class Vanishing final : public FileSystem {
   public:
    Vanishing(FileSystem& real, std::string victim) : real_(real), victim_(std::move(victim)) {}
    PathSyntax syntax() const override { return real_.syntax(); }
    ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override {
      return real_.ListFolder(path, in, visitor);
    }
    FsError Rename(FolderRef in, const char16_t* from, const char16_t* to,
                   size_t name_pos) override {
      if (!victim_.empty()) unlink(std::exchange(victim_, {}).c_str());
      return real_.Rename(in, from, to, name_pos);
    }
    FsError Exists(FolderRef in, const char16_t* path) override { return real_.Exists(in, path); }
    void ReleaseFolder(KeptFolder kept) override { real_.ReleaseFolder(kept); }

   private:
    FileSystem& real_;
    std::string victim_;
  } vanishing(fs_, tree_.Path("ｇｏｎｅ"));
  tree_.File("ａ");
  tree_.File("ｇｏｎｅ");
  RecordingReporter reporter;
  RunConversion(Utf16(tree_.root()).c_str(), vanishing, reporter);
  ASSERT_EQ(reporter.lines.size(), 2u);
  EXPECT_EQ(reporter.lines[1], "failed " + tree_.Path("ｇｏｎｅ") + " -> " + tree_.Path("gone") +
                                   ": no such file or folder");
  EXPECT_EQ(tree_.Items(), Lines{"a"});
}

// Deeper than a path can be written: made with descriptors, level by level.
TEST_F(PosixRunTest, PathsBeyondTheLimitAreSkipped) {
  const std::string level(200, 'd');
  const size_t levels = (4095 - tree_.root().size()) / (1 + level.size());  // as many as fit
  const size_t length = tree_.root().size() + levels * (1 + level.size());
  const int fd = tree_.Nest(level, levels);
  // Paths of 4096 and 4095 units: the first does not fit with its
  // terminator, the second does (and is longer than that in UTF-8 bytes).
  const size_t room = 4095 - length;
  const std::string beyond = "ｂ" + std::string(room - 1, 'x');
  const std::string fits = "ｃ" + std::string(room - 2, 'x');
  ASSERT_EQ(mkdirat(fd, beyond.c_str(), 0755), 0);
  WriteFileAt(fd, fits, "deep");
  close(fd);
  tree_.File("ｎｅａｒ");

  const RunSummary summary = Run();
  EXPECT_EQ(summary.tally.skipped, 1u);
  EXPECT_EQ(summary.tally.renamed, 2u);
  ASSERT_EQ(reporter_.lines.size(), 3u);
  EXPECT_TRUE(reporter_.lines[0].starts_with("skipped R/ddd")) << reporter_.lines[0];
  EXPECT_TRUE(reporter_.lines[0].ends_with("d / " + beyond)) << reporter_.lines[0];
  EXPECT_TRUE(reporter_.lines[1].ends_with("d/c" + std::string(room - 2, 'x')));
  EXPECT_EQ(reporter_.lines[2], "R/near");
}

TEST(PosixFileSystemTest, ListsTypesWithoutFollowingLinks) {
  TempTree tree;
  tree.Folder("sub");
  tree.File("file");
  tree.Link("to_sub", "sub");
  ASSERT_EQ(mkfifo(tree.Path("fifo").c_str(), 0644), 0);
  struct Collect final : FolderVisitor {
    void Visit(const FolderItem& item) override {
      seen[Utf8(item.name)] =
          std::string(item.is_folder ? "folder" : "other") + (item.is_link ? " link" : "");
    }
    std::map<std::string, std::string> seen;
  } collect;
  PosixFileSystem fs;
  ASSERT_EQ(fs.ListFolder(Utf16(tree.root()).c_str(), {}, collect).error, FsError::kNone);
  EXPECT_EQ(collect.seen, (std::map<std::string, std::string>{{".", "folder"},
                                                              {"..", "folder"},
                                                              {"fifo", "other"},
                                                              {"file", "other"},
                                                              {"sub", "folder"},
                                                              {"to_sub", "other link"}}));
  EXPECT_EQ(fs.ListFolder(Utf16(tree.Path("file")).c_str(), {}, collect).error,
            FsError::kNotAFolder);
  EXPECT_EQ(fs.ListFolder(Utf16(tree.Path("none")).c_str(), {}, collect).error, FsError::kNotFound);
  EXPECT_EQ(fs.Exists({}, Utf16(tree.Path("to_sub")).c_str()), FsError::kNone);
  EXPECT_EQ(fs.Exists({}, Utf16(tree.Path("none")).c_str()), FsError::kNotFound);
}

// Exists tells an item that is there, one that is not, and why it could
// not tell: never a failure read as a missing item.
TEST(PosixFileSystemTest, ExistsSaysWhyItCouldNotTell) {
  TempTree tree;
  tree.File("file");
  tree.Link("dangling", "missing");
  struct Case {
    std::string path;  // beneath the tree
    FsError expected;
  };
  const Case cases[] = {
      {"file", FsError::kNone},
      {"dangling", FsError::kNone},  // a link counts, whatever it points to
      {"none", FsError::kNotFound},
      {"none/item", FsError::kNotFound},
      {"file/item", FsError::kNotAFolder},
      {std::string(NAME_MAX + 1, 'n'), FsError::kNameTooLong},
  };
  PosixFileSystem fs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs.Exists({}, Utf16(tree.Path(c.path)).c_str()), c.expected);
  }
}

struct CountItems final : FolderVisitor {
  void Visit(const FolderItem&) override { ++items; }
  bool KeepFolder() const override { return keep; }
  int items = 0;
  bool keep = false;
};

// Asks for every folder it lists to be kept, or for none.
struct Ignore final : FolderVisitor {
  explicit Ignore(bool keep) : keep(keep) {}
  void Visit(const FolderItem&) override {}
  bool KeepFolder() const override { return keep; }
  const bool keep;
};

size_t OpenDescriptors() {
  size_t count = 0;
  for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1;
  return count;
}

// The chain's budget is what RLIMIT_NOFILE leaves beside the descriptors the
// process holds and a few for the rest of it: those handed to it count too,
// wherever they sit below the limit.
TEST(PosixFileSystemTest, TheFolderBudgetLeavesRoomForTheDescriptorsHeld) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Those at or above the lowered limit are the kernel's concern, not the
  // budget's: the test runner may hold some up there.
  constexpr int kLimit = 64;
  const auto open_below_limit = [] {
    size_t count = 0;
    for (int fd = 0; fd < kLimit; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
  };
  const size_t open_before = open_below_limit();
  constexpr size_t kOthers = 8;  // left to the rest of the process
  ASSERT_LT(open_before + kOthers + 20, size_t{kLimit});
  const size_t left = kLimit - open_before - kOthers;
  rlimit lowered = saved;
  lowered.rlim_cur = kLimit;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  for (const size_t held : {size_t{0}, size_t{10}}) {
    SCOPED_TRACE(held);
    std::vector<int> fds;
    // Every other one closed again, so that the held ones leave gaps.
    for (size_t i = 0; i < 2 * held; ++i) fds.push_back(dup(STDERR_FILENO));
    for (size_t i = 0; i < fds.size(); i += 2) close(fds[i]);
    ASSERT_EQ(open_below_limit(), open_before + held);
    EXPECT_EQ(DefaultFolderBudget(), left - held);
    for (size_t i = 1; i < fds.size(); i += 2) close(fds[i]);
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// A slow share wants a hundred threads or more, each with a chain of
// folders of its own: the copies for threads share a budget of their own,
// an eighth of what the limit leaves, which the kept folders leave them, and
// a copy is refused only where its share would hold fewer than two folders.
TEST(PosixFileSystemTest, ThreadsShareABudgetOfTheirOwnWithinTheLimit) {
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const struct {
    rlim_t limit;
    unsigned workers;
    bool copies;
  } cases[] = {{4096, 128, true}, {4096, 1024, false}, {1024, 48, true}, {1024, 128, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << " descriptors, " << c.workers << " threads");
    rlimit lowered = saved;
    lowered.rlim_cur = c.limit;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    PosixFileSystem fs;
    EXPECT_EQ(fs.ForWorker(c.workers) != nullptr, c.copies);
    // What the chains and the kept folders may hold stays within the limit,
    // beside what is open and the few for the rest of the process.
    EXPECT_LE(DefaultFolderBudget() + DefaultThreadChainsBudget() + DefaultKeptBudget(),
              c.limit - OpenDescriptors() - 8);
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
}

// A folder kept from its listing is worked in through its own descriptor,
// not found again by its path: renamed since, it still takes the renames
// meant for its items, where a folder that was not kept (no room for it)
// is looked for by its path and not found. Released, it is closed. A
// listing whose visitor does not ask for its folder keeps nothing.
TEST(PosixFileSystemTest, AKeptFolderIsWorkedInThroughItsDescriptorUntilReleased) {
  for (const size_t kept_budget : {size_t{0}, size_t{4}}) {
    SCOPED_TRACE(kept_budget);
    TempTree tree;
    tree.Folder("a");
    tree.File("a/ｆ");
    Ignore keep(true), ignore(false);
    const size_t open_before = OpenDescriptors();
    PosixFileSystem fs(DefaultFolderBudget(), kept_budget);
    const std::u16string folder = Utf16(tree.Path("a"));
    EXPECT_EQ(fs.ListFolder(folder.c_str(), {}, ignore).kept, kNotKept);
    const ListedFolder listed = fs.ListFolder(folder.c_str(), {}, keep);
    ASSERT_EQ(listed.error, FsError::kNone);
    const KeptFolder kept = listed.kept;
    EXPECT_EQ(kept != kNotKept, kept_budget > 0);
    // Nothing of the folder is left open but what was kept.
    ASSERT_EQ(fs.ListFolder(Utf16(tree.root()).c_str(), {}, ignore).error, FsError::kNone);
    ASSERT_EQ(rename(tree.Path("a").c_str(), tree.Path("moved").c_str()), 0);

    const FsError renamed = fs.Rename({folder, kept}, (folder + u"/ｆ").c_str(),
                                      (folder + u"/f").c_str(), folder.size() + 1);
    if (kept == kNotKept) {
      EXPECT_EQ(renamed, FsError::kNotFound);
      EXPECT_EQ(tree.Items(), (Lines{"moved/", "moved/ｆ"}));
      continue;
    }
    EXPECT_EQ(renamed, FsError::kNone);
    EXPECT_EQ(tree.Items(), (Lines{"moved/", "moved/f"}));
    const size_t open_kept = OpenDescriptors();
    fs.ReleaseFolder(kept);
    EXPECT_EQ(OpenDescriptors(), open_kept - 1);
    EXPECT_GE(open_kept, open_before + 1);
  }
}

// Where the file system refuses RENAME_NOREPLACE, a rename needs the
// device of its folder. A kept folder worked in one rename at a time, as a
// run on one thread works, looks its device up once for all its renames.
TEST(PosixFileSystemTest, AKeptFolderLooksUpItsDeviceOnceForAllItsRenames) {
  FuseMirror share;
  if (!share.mounted()) GTEST_SKIP() << "bindfs cannot mount a FUSE file system here";
  if (!share.RefusesNoReplace()) GTEST_SKIP() << "this bindfs takes RENAME_NOREPLACE";
  const std::u16string names[] = {u"ａ", u"ｂ", u"ｃ", u"ｄ"};
  share.tree().Folder("f");
  for (const std::u16string& name : names) share.tree().File("f/" + Utf8(name));
  Ignore keep(true);
  PosixFileSystem fs(DefaultFolderBudget(), 4);
  const std::u16string folder = Utf16(share.mount() + "/f");
  const ListedFolder listed = fs.ListFolder(folder.c_str(), {}, keep);
  ASSERT_EQ(listed.error, FsError::kNone);
  const KeptFolder kept = listed.kept;
  ASSERT_NE(kept, kNotKept);

  g_statx_calls = 0;
  g_count_statx = true;
  for (const std::u16string& name : names) {
    const std::u16string from = folder + u"/" + name;
    const std::u16string to = folder + u"/" + static_cast<char16_t>(name[0] - 0xFEE0);
    EXPECT_EQ(fs.Rename({folder, kept}, from.c_str(), to.c_str(), folder.size() + 1),
              FsError::kNone);
  }
  g_count_statx = false;
  fs.ReleaseFolder(kept);
  EXPECT_EQ(g_statx_calls, 1);
  EXPECT_EQ(share.tree().Items(), (Lines{"f/", "f/a", "f/b", "f/c", "f/d"}));
}

// A folder in a kept folder is listed through the kept folder's
// descriptor: its parent moved since, it is still found, and it is not
// followed where a link took its place. Its listing's own descriptor is
// then kept as it is, without a copy; a listing not kept is closed before
// ListFolder returns.
TEST(PosixFileSystemTest, AFolderInAKeptFolderIsListedThroughIt) {
  struct Case {
    size_t kept_budget;
    bool swapped_for_link;
    FsError expected;
  };
  const Case cases[] = {{4, false, FsError::kNone},
                        {4, true, FsError::kNotAFolder},
                        {0, false, FsError::kNotFound}};  // nothing kept: found by its path
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kept_budget << (c.swapped_for_link ? " link" : ""));
    TempTree outside;
    outside.Folder("b");
    TempTree tree;
    tree.Folder("a/b");
    tree.File("a/b/ｆ");
    CountItems count;
    PosixFileSystem fs(DefaultFolderBudget(), c.kept_budget);
    const std::u16string a = Utf16(tree.Path("a"));
    count.keep = true;
    const ListedFolder listed_a = fs.ListFolder(a.c_str(), {}, count);
    ASSERT_EQ(listed_a.error, FsError::kNone);
    const FolderRef in_a{a, listed_a.kept};
    count.keep = false;
    ASSERT_EQ(fs.ListFolder(Utf16(tree.root()).c_str(), {}, count).error, FsError::kNone);
    ASSERT_EQ(rename(tree.Path("a").c_str(), tree.Path("moved").c_str()), 0);
    if (c.swapped_for_link) {
      ASSERT_EQ(rename(tree.Path("moved/b").c_str(), tree.Path("moved/b.away").c_str()), 0);
      tree.Link("moved/b", outside.Path("b"));
    }

    const size_t open_before = OpenDescriptors();
    const std::u16string b = a + u"/b";
    count.items = 0;
    count.keep = true;
    const ListedFolder listed_b = fs.ListFolder(b.c_str(), in_a, count);
    EXPECT_EQ(listed_b.error, c.expected);
    EXPECT_EQ(count.items, c.expected == FsError::kNone ? 3 : 0);  // with . and ..
    if (c.expected != FsError::kNone) {
      EXPECT_EQ(listed_b.kept, kNotKept);
      EXPECT_EQ(OpenDescriptors(), open_before);
      continue;
    }
    EXPECT_NE(listed_b.kept, kNotKept);
    EXPECT_EQ(OpenDescriptors(), open_before + 1);

    count.keep = false;
    ASSERT_EQ(fs.ListFolder(b.c_str(), in_a, count).error, FsError::kNone);
    EXPECT_EQ(OpenDescriptors(), open_before + 1);
  }
}

// A worker that moves to a folder deep in another part of the tree opens it
// from the deepest folder it holds open. A folder on the way that was
// swapped for a link since the scan must stop it, as it would stop a walk
// name by name, wherever on the way the link is.
TEST(PosixFileSystemTest, AFolderSwappedForALinkIsNotFollowedOnTheWayDown) {
  struct Case {
    const char* swapped;  // beneath the root; none for the unchanged tree
    FsError expected;
  };
  const Case cases[] = {{nullptr, FsError::kNone},
                        {"a", FsError::kNotAFolder},
                        {"a/b", FsError::kNotAFolder},
                        {"a/b/c", FsError::kNotAFolder}};
  // A thread's copy begins with no folder open: it must start beneath the
  // folder it is confined to, not resolve the whole path. Nothing is listed
  // before, as in an undo.
  for (const bool through_copy : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.swapped == nullptr ? "unchanged" : c.swapped);
      SCOPED_TRACE(through_copy ? "through a thread's copy" : "through the file system");
      TempTree outside;
      outside.Folder("a/b/c");
      outside.File("a/b/c/ｆ");
      const Census outside_census = outside.TakeCensus();
      TempTree tree;
      tree.Folder("a/b/c");
      tree.File("a/b/c/ｆ");
      CountItems count;
      PosixFileSystem original;
      const std::unique_ptr<FileSystem> copy = original.ForWorker(2);
      ASSERT_NE(copy, nullptr);
      FileSystem& fs = through_copy ? *copy : original;
      ASSERT_EQ(original.Confine(Utf16(tree.root()).c_str()), FsError::kNone);
      if (c.swapped != nullptr) {
        const std::string swapped = c.swapped;
        ASSERT_EQ(rename(tree.Path(swapped).c_str(), tree.Path(swapped + ".away").c_str()), 0);
        tree.Link(swapped, outside.Path(swapped));
      }
      count.items = 0;
      EXPECT_EQ(fs.ListFolder(Utf16(tree.Path("a/b/c")).c_str(), {}, count).error, c.expected);
      EXPECT_EQ(count.items, c.expected == FsError::kNone ? 3 : 0);  // with . and ..
      const std::u16string from = Utf16(tree.Path("a/b/c/ｆ"));
      const std::u16string to = Utf16(tree.Path("a/b/c/f"));
      EXPECT_EQ(fs.Rename({}, from.c_str(), to.c_str(), from.size() - 1), c.expected);
      EXPECT_EQ(outside.TakeCensus(), outside_census);
    }
  }
}

}  // namespace
}  // namespace hankaku
