// hankaku-cli end to end under faults a real disk can show, on hostile trees
// and on bad input. Every run is checked to lose nothing: the same number of
// items beneath the root and the same multiset of file contents afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/scheduler.h"
#include "tests/cli_process.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

// Takes the tree's census when made, and checks it again after each run:
// the same number of items beneath the root and the same multiset of file
// contents.
class NothingLost {
 public:
  // Each run gets `jobs`, a --jobs option.
  NothingLost(const TempTree& tree, std::string jobs)
      : tree_(tree), census_(tree.TakeCensus()), jobs_(std::move(jobs)) {}

  void Check() const {
    EXPECT_EQ(tree_.TakeCensus(), census_) << "items or file contents lost or duplicated";
  }

  // Runs hankaku-cli on the tree's root (shown as "R" in the output), then
  // checks.
  CliResult Run(std::vector<std::string> options = {}) const {
    options.insert(options.begin(), jobs_);
    CliResult result = RunCliOn(tree_, std::move(options));
    Check();
    return result;
  }

 private:
  const TempTree& tree_;
  const Census census_;
  const std::string jobs_;
};

// Every test runs serially and on threads: the outcome must not differ.
class FaultTest : public ::testing::TestWithParam<unsigned> {
 protected:
  std::string Jobs() const { return "--jobs=" + std::to_string(GetParam()); }
};
class KilledMidRunTest : public FaultTest {};
class PermissionTest : public FaultTest {};
class CollisionTest : public FaultTest {};
class HostileTreeTest : public FaultTest {};

std::string JobsName(const ::testing::TestParamInfo<unsigned>& info) {
  return "Jobs" + std::to_string(info.param);
}
#define HANKAKU_FOR_EACH_JOBS(suite) \
  INSTANTIATE_TEST_SUITE_P(, suite, ::testing::Values(1u, 4u), JobsName)
HANKAKU_FOR_EACH_JOBS(KilledMidRunTest);
HANKAKU_FOR_EACH_JOBS(PermissionTest);
HANKAKU_FOR_EACH_JOBS(CollisionTest);
HANKAKU_FOR_EACH_JOBS(HostileTreeTest);

std::string Numbered(const char* format, int number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

// The last line of standard error: the run's summary.
std::string Summary(const CliResult& result) {
  const Lines lines = SplitLines(result.err);
  return lines.empty() ? std::string() : lines.back();
}

// Standard error without its summary, sorted: the reports of one folder
// come in listing order, which the file system chooses.
Lines Reports(const CliResult& result) {
  Lines lines = SplitLines(result.err);
  if (!lines.empty()) lines.pop_back();
  return Sorted(lines);
}

// The path components of `path`.
Lines Components(const std::string& path) {
  Lines components;
  for (size_t start = 0, slash;; start = slash + 1) {
    slash = path.find('/', start);
    components.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) return components;
  }
}

// Checks that every file of a tree made by KilledMidRunTest is there once,
// with its content, each folder of its path and its own name either old or
// new; returns how many files have their new name.
size_t CheckEachFileUnderItsOldOrNewName(const TempTree& tree) {
  size_t converted = 0;
  for (const auto& [path, content] : tree.Files()) {
    const Lines now = Components(path);
    const Lines ascii = Components(content);
    EXPECT_EQ(now.size(), ascii.size()) << path;
    for (size_t i = 0; i < now.size() && i < ascii.size(); ++i) {
      EXPECT_TRUE(now[i] == ascii[i] || now[i] == FullWidth(ascii[i])) << path << " " << content;
    }
    converted += now.back() == ascii.back();
  }
  return converted;
}

// kill -9 at several points of a long run, then a run to the end. A file's
// content is its path in ASCII, which is the path it ends at; it starts at
// the full-width form of that path. Contents are unique, so the census
// shows that each file is there exactly once. With threads, the renames
// may run ahead of the output by the scheduler's lag limit, so the tree is
// larger than that.
TEST_P(KilledMidRunTest, EveryFileSurvivesOnceAndTheNextRunFinishes) {
  constexpr int kFilesPerFolder = 1000;
  constexpr int kFolders = static_cast<int>(Scheduler::kLagLimit / kFilesPerFolder) + 20;
  TempTree tree;
  for (int folder = 0; folder < kFolders; ++folder) {
    const std::string folder_name = Numbered("dir%02d", folder);
    tree.Folder(FullWidth(folder_name));
    for (int file = 0; file < kFilesPerFolder; ++file) {
      const std::string file_name = Numbered("file%03d.txt", file);
      tree.File(FullWidth(folder_name) + "/" + FullWidth(file_name), folder_name + "/" + file_name);
    }
  }
  const NothingLost nothing_lost(tree, Jobs());
  const size_t files = static_cast<size_t>(kFolders) * kFilesPerFolder;
  std::mt19937 random(6);

  // Kills paced by the output: each comes after reading a seeded random
  // amount of the new paths. A line is about 55 bytes, and a run can get
  // ahead of its reader by no more than the pipe and the tool's output
  // buffer (64 KiB each) and the lag limit, so each of these lands between
  // two renames well before the end. The first comes at once, most likely
  // during the scan.
  std::uniform_int_distribution<size_t> amount(1, 150'000);
  size_t converted_before = 0;
  for (int kill = 0; kill < 3; ++kill) {
    const size_t skip = kill == 0 ? 0 : amount(random);
    CliProcess run({Jobs(), tree.root()});
    ASSERT_EQ(run.Skip(skip), skip);
    const int status = run.Kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended by itself";
    nothing_lost.Check();
    const size_t converted = CheckEachFileUnderItsOldOrNewName(tree);
    if (skip > 0) {
      EXPECT_GT(converted, converted_before) << "kill " << kill << " came before any rename";
      EXPECT_LT(converted, files) << "kill " << kill << " came after the last rename";
    }
    converted_before = converted;
  }
  // Kills after seeded random delays, with no output to pace the run: they
  // land wherever the run is then, or after its end on a fast machine.
  std::uniform_int_distribution<int> delay_us(0, 300'000);
  for (int kill = 0; kill < 2; ++kill) {
    CliProcess run({Jobs(), "--quiet", tree.root()});
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    run.Kill();
    nothing_lost.Check();
    CheckEachFileUnderItsOldOrNewName(tree);
  }

  const CliResult finish = nothing_lost.Run({"--quiet"});
  EXPECT_EQ(finish.status, 0) << finish.err;
  for (const auto& [path, content] : tree.Files()) ASSERT_EQ(path, content);

  const CliResult again = nothing_lost.Run();
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
  EXPECT_EQ(again.err, "hankaku-cli: 0 renamed, 0 failed, 0 skipped\n");
}

// Run as a user who may not read one folder and may not rename the items
// of another.
TEST_P(PermissionTest, EachRefusalIsReportedAndEverythingElseIsConverted) {
  TempTree tree;
  tree.Folder("ｏｋ");
  tree.File("ｏｋ/ｆ");
  tree.Folder("ｌｏｃｋｅｄ");
  tree.File("ｌｏｃｋｅｄ/ｉｎｓｉｄｅ");
  tree.Folder("ｆｒｏｚｅｎ/ｓｕｂ");
  tree.File("ｆｒｏｚｅｎ/ｘ");
  tree.File("ｆｒｏｚｅｎ/ｓｕｂ/ｙ");
  const NothingLost nothing_lost(tree, Jobs());
  const Identity user = UnprivilegedIdentity();
  tree.GiveTo(user.uid, user.gid);
  const std::string locked = tree.Path("ｌｏｃｋｅｄ");
  const std::string frozen = tree.Path("ｆｒｏｚｅｎ");
  ASSERT_EQ(chmod(locked.c_str(), 0300), 0);  // may enter and write, not list
  ASSERT_EQ(chmod(frozen.c_str(), 0555), 0);  // may list, not rename within

  const CliResult result = RunCliOn(tree, {Jobs()}, RunAs::kUnprivileged);
  ASSERT_EQ(chmod(tree.Path("locked").c_str(), 0755), 0);
  ASSERT_EQ(chmod(tree.Path("frozen").c_str(), 0755), 0);
  nothing_lost.Check();

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(Sorted(SplitLines(result.out)),
            (Lines{"R/frozen", "R/locked", "R/ok", "R/ｆｒｏｚｅｎ/ｓｕｂ/y", "R/ｏｋ/f"}));
  EXPECT_EQ(Reports(result),
            (Lines{"hankaku-cli: cannot read folder 'R/ｌｏｃｋｅｄ': permission denied",
                   "hankaku-cli: failed to rename 'R/ｆｒｏｚｅｎ/ｓｕｂ' to 'R/ｆｒｏｚｅｎ/sub': "
                   "permission denied",
                   "hankaku-cli: failed to rename 'R/ｆｒｏｚｅｎ/ｘ' to 'R/ｆｒｏｚｅｎ/x': "
                   "permission denied"}));
  EXPECT_EQ(Summary(result),
            "hankaku-cli: 5 renamed, 3 failed, 0 skipped" + std::string(kUndoHint));
  EXPECT_EQ(tree.Items(), (Lines{"frozen/", "frozen/ｓｕｂ/", "frozen/ｓｕｂ/y", "frozen/ｘ",
                                 "locked/", "locked/ｉｎｓｉｄｅ", "ok/", "ok/f"}));
}

// Items to make: "name/" a folder, "name@target" a link, else a file.
void Make(const TempTree& tree, const Lines& items) {
  for (const std::string& item : items) {
    if (item.ends_with('/')) {
      tree.Folder(item);
    } else if (const size_t at = item.find('@'); at != std::string::npos) {
      tree.Link(item.substr(0, at), item.substr(at + 1));
    } else {
      tree.File(item);
    }
  }
}

// A new name that is taken is never taken over, whatever stands there; a
// plain rename(2) would replace an empty folder or a link.
TEST_P(CollisionTest, ATakenNameIsNeverReplaced) {
  struct Case {
    Lines items;
    Lines after;
    std::string out;
    std::string report;
    std::string summary;
  };
  const Case cases[] = {
      {{"Ｄ/", "D/"}, {"D/", "Ｄ/"}, "", "'R/Ｄ' to 'R/D'", "0 renamed, 1 failed, 0 skipped"},
      {{"ｆ", "f/"}, {"f/", "ｆ"}, "", "'R/ｆ' to 'R/f'", "0 renamed, 1 failed, 0 skipped"},
      {{"Ｅ/", "E"}, {"E", "Ｅ/"}, "", "'R/Ｅ' to 'R/E'", "0 renamed, 1 failed, 0 skipped"},
      {{"ｌ", "l@missing"}, {"l@", "ｌ"}, "", "'R/ｌ' to 'R/l'", "0 renamed, 1 failed, 0 skipped"},
      // The folder's contents are converted although the folder is not.
      {{"ＤＩＲ/", "ＤＩＲ/ｆ", "DIR/"},
       {"DIR/", "ＤＩＲ/", "ＤＩＲ/f"},
       "R/ＤＩＲ/f\n",
       "'R/ＤＩＲ' to 'R/DIR'",
       "1 renamed, 1 failed, 0 skipped" + std::string(kUndoHint)},
  };
  for (const Case& c : cases) {
    TempTree tree;
    Make(tree, c.items);
    const CliResult result = NothingLost(tree, Jobs()).Run();
    EXPECT_EQ(result.status, 1) << c.report;
    EXPECT_EQ(tree.Items(), c.after) << c.report;
    EXPECT_EQ(result.out, c.out) << c.report;
    EXPECT_EQ(Reports(result),
              Lines{"hankaku-cli: failed to rename " + c.report + ": already exists"});
    EXPECT_EQ(Summary(result), "hankaku-cli: " + c.summary);
  }
}

TEST_P(CollisionTest, OfNamesThatConvertAlikeOneIsConverted) {
  TempTree tree;
  Make(tree, {"ａｂ", "ａb", "aｂ"});
  const CliResult result = NothingLost(tree, Jobs()).Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "R/ab\n");
  const Lines items = tree.Items();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], "ab");
  const Lines reports = Reports(result);
  ASSERT_EQ(reports.size(), 2u);
  for (const std::string& report : reports) EXPECT_TRUE(report.ends_with("already exists"));
  EXPECT_EQ(Summary(result),
            "hankaku-cli: 1 renamed, 2 failed, 0 skipped" + std::string(kUndoHint));
}

// A path of 4095 units fits the limit with its terminator; one of 4096
// does not, and is left alone with its contents. A name of 255 bytes, the
// most a name may hold, converts like any other.
TEST_P(HostileTreeTest, NamesAtAndJustBeyondThePathLimit) {
  TempTree tree;
  const std::string level(100, 'd');
  const size_t levels = (4095 - 100 - tree.root().size()) / (1 + level.size());
  const size_t room = 4095 - tree.root().size() - levels * (1 + level.size());  // 100 or more
  const int deepest = tree.Nest(level, levels);
  const std::string fits = "ｃ" + std::string(room - 2, 'x');
  const std::string beyond_file = "ｂ" + std::string(room - 1, 'x');
  const std::string beyond_folder = "ｅ" + std::string(room - 1, 'x');
  WriteFileAt(deepest, fits, "fits");
  WriteFileAt(deepest, beyond_file, "beyond");
  ASSERT_EQ(mkdirat(deepest, beyond_folder.c_str(), 0755), 0);
  const int beyond = openat(deepest, beyond_folder.c_str(), O_RDONLY | O_DIRECTORY);
  WriteFileAt(beyond, "ｉｎｓｉｄｅ", "inside");
  close(beyond);
  close(deepest);
  std::string longest;
  for (int i = 0; i < 85; ++i) longest += "ｎ";
  tree.File(longest, "longest");

  const CliResult result = NothingLost(tree, Jobs()).Run({"--quiet"});
  EXPECT_EQ(result.status, 1);
  std::string deep_folder = "R";
  for (size_t i = 0; i < levels; ++i) deep_folder += "/" + level;
  EXPECT_EQ(Reports(result), (Lines{"hankaku-cli: skipped '" + deep_folder + "' item '" +
                                        beyond_file + "': path too long",
                                    "hankaku-cli: skipped '" + deep_folder + "' item '" +
                                        beyond_folder + "': path too long"}));
  EXPECT_EQ(Summary(result),
            "hankaku-cli: 2 renamed, 0 failed, 2 skipped" + std::string(kUndoHint));
  const Lines items = tree.Items();
  const std::string deep_relative = deep_folder.substr(2) + "/";
  for (const std::string& item :
       {deep_relative + "c" + std::string(room - 2, 'x'), deep_relative + beyond_file,
        deep_relative + beyond_folder + "/ｉｎｓｉｄｅ", std::string(85, 'n')}) {
    EXPECT_TRUE(std::binary_search(items.begin(), items.end(), item)) << item;
  }
}

// Walking a tree by descriptors holds one for each level: lets this
// process hold `count` of them.
void RaiseDescriptorLimit(rlim_t count) {
  rlimit limit;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  ASSERT_GE(limit.rlim_max, count);
  limit.rlim_cur = std::max(limit.rlim_cur, count);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
}

// Nests `levels` folders named ｄ beneath the root, the deepest holding a
// file ｆ.
void MakeDeepTree(const TempTree& tree, size_t levels) {
  RaiseDescriptorLimit(2 * levels);
  const int deepest = tree.Nest("ｄ", levels);
  WriteFileAt(deepest, "ｆ", "bottom");
  close(deepest);
}

// The kernel takes paths of fewer than 4096 bytes, and a full-width
// character is one UTF-16 unit but three UTF-8 bytes: these trees fit the
// tool's limit in units but not the kernel's in bytes. Folders are opened
// relative to their parents, so a folder whose path is too long in bytes
// is still read and renamed.
TEST_P(HostileTreeTest, AFolderBeyondTheKernelsPathLimitInBytes) {
  TempTree tree;
  std::string level;
  for (int i = 0; i < 50; ++i) level += "ｄ";
  // The deepest folder's path is 4096 bytes or more, its parent's less.
  const size_t levels = (4095 - tree.root().size()) / (1 + level.size()) + 1;
  const int deepest = tree.Nest(level, levels);
  WriteFileAt(deepest, "ｆ", "deep");
  close(deepest);

  const CliResult result = NothingLost(tree, Jobs()).Run({"--quiet"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Summary(result), "hankaku-cli: " + std::to_string(levels + 1) +
                                 " renamed, 0 failed, 0 skipped" + kUndoHint);
}

// So deep that the folders cannot all stay open while the tool works, and
// their paths are past the kernel's limit in bytes: a folder it opens again
// is reached by single names from an open folder above it, never by its
// whole path, so one run converts everything.
TEST_P(HostileTreeTest, ATreeTooDeepToKeepOpenPastTheKernelsPathLimitInBytes) {
  constexpr size_t kLevels = 1100;  // 4,400 bytes, 2,200 units
  TempTree tree;
  MakeDeepTree(tree, kLevels);
  const NothingLost nothing_lost(tree, Jobs());

  const CliResult result = nothing_lost.Run({"--quiet"});
  EXPECT_EQ(result.status, 0) << result.err.substr(0, 400);
  EXPECT_EQ(Summary(result), "hankaku-cli: " + std::to_string(kLevels + 1) +
                                 " renamed, 0 failed, 0 skipped" + kUndoHint);
  EXPECT_EQ(nothing_lost.Run().err, "hankaku-cli: 0 renamed, 0 failed, 0 skipped\n");
  std::string path;
  for (size_t i = 0; i < kLevels; ++i) path += "d/";
  EXPECT_EQ(tree.Files(), (std::map<std::string, std::string>{{path + "f", "bottom"}}));
}

TEST_P(HostileTreeTest, ATreeAThousandLevelsDeep) {
  constexpr size_t kLevels = 1000;
  TempTree tree;
  MakeDeepTree(tree, kLevels);

  const NothingLost nothing_lost(tree, Jobs());
  const CliResult result = nothing_lost.Run();
  EXPECT_EQ(result.status, 0) << result.err;
  const Lines out = SplitLines(result.out);
  ASSERT_EQ(out.size(), kLevels + 1);
  std::string full_width_path = "R";
  for (size_t i = 0; i < kLevels; ++i) full_width_path += "/ｄ";
  EXPECT_EQ(out.front(), full_width_path + "/f");  // the deepest first
  EXPECT_EQ(out.back(), "R/d");
  Lines expected;
  for (std::string path = "d/"; expected.size() < kLevels; path += "d/") expected.push_back(path);
  expected.push_back(expected.back() + "f");
  EXPECT_EQ(tree.Items(), Sorted(expected));

  EXPECT_EQ(nothing_lost.Run().out, "");
}

// A stack limit for the processes this one starts (and their threads),
// for as long as it lives.
class StackLimit {
 public:
  explicit StackLimit(rlim_t bytes) {
    EXPECT_EQ(getrlimit(RLIMIT_STACK, &saved_), 0);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(setrlimit(RLIMIT_STACK, &limit), 0);
  }
  ~StackLimit() { setrlimit(RLIMIT_STACK, &saved_); }
  StackLimit(const StackLimit&) = delete;
  StackLimit& operator=(const StackLimit&) = delete;

 private:
  rlimit saved_;
};

// As deep as the path limit of 4,096 units allows, on a stack of 256 KiB: a
// walk that recursed once a level would run out of it.
TEST_P(HostileTreeTest, TheDeepestTreeThePathLimitAllowsConvertsOnASmallStack) {
  TempTree tree;
  // Each level adds "/ｄ", and the file "/ｆ", to the root's path.
  const size_t levels = (4095 - tree.root().size() - 2) / 2;
  MakeDeepTree(tree, levels);
  const NothingLost nothing_lost(tree, Jobs());

  CliResult result;
  {
    // Only for the run: this process's own walks of the tree recurse.
    const StackLimit small(256 * 1024);
    result = RunCliOn(tree, {Jobs(), "--quiet"});
  }
  nothing_lost.Check();
  EXPECT_EQ(result.status, 0) << result.err.substr(0, 400);
  EXPECT_EQ(Summary(result), "hankaku-cli: " + std::to_string(levels + 1) +
                                 " renamed, 0 failed, 0 skipped" + kUndoHint);
  EXPECT_EQ(nothing_lost.Run().err, "hankaku-cli: 0 renamed, 0 failed, 0 skipped\n");
}

TEST_P(HostileTreeTest, AFolderOfAHundredThousandItems) {
  constexpr int kItems = 100'000;
  TempTree tree;
  Lines expected;
  for (int i = 0; i < kItems; ++i) {
    expected.push_back(Numbered("f%05d", i));
    tree.File(FullWidth(expected.back()), expected.back());
  }
  const CliResult result = NothingLost(tree, Jobs()).Run({"--quiet"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "hankaku-cli: 100000 renamed, 0 failed, 0 skipped" + std::string(kUndoHint) + "\n");
  EXPECT_TRUE(tree.Items() == expected) << "not every item has its new name";
}

std::string LinkTarget(const std::string& path) {
  char target[4096];
  const ssize_t length = readlink(path.c_str(), target, sizeof target);
  return length < 0 ? std::string() : std::string(target, length);
}

// Links are renamed like files and never followed: not into a loop, not
// out of the chosen folder.
TEST_P(HostileTreeTest, LinksLoopsAndTheWayOutAreNeverFollowed) {
  TempTree outside;
  Make(outside, {"ｏｕｔ/", "ｏｕｔ/ｆ"});
  const Census outside_census = outside.TakeCensus();
  TempTree tree;
  Make(tree, {"ｌｏｏｐ@.", "ａ@ｂ", "ｂ@ａ", "ｕｐ@..", "ｄｉｒ/",
              "ｄｉｒ/ｏｕｔ@" + outside.Path("ｏｕｔ"), "ｔｏｏｕｔ@" + outside.root()});

  const CliResult result = NothingLost(tree, Jobs()).Run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(tree.Items(), (Lines{"a@", "b@", "dir/", "dir/out@", "loop@", "toout@", "up@"}));
  EXPECT_EQ(LinkTarget(tree.Path("loop")), ".");
  EXPECT_EQ(LinkTarget(tree.Path("a")), "ｂ");
  EXPECT_EQ(LinkTarget(tree.Path("up")), "..");
  EXPECT_EQ(LinkTarget(tree.Path("dir/out")), outside.Path("ｏｕｔ"));
  EXPECT_EQ(outside.Items(), (Lines{"ｏｕｔ/", "ｏｕｔ/ｆ"}));
  EXPECT_EQ(outside.TakeCensus(), outside_census);
}

// A FIFO or a socket is renamed like a file: opening the FIFO would block
// the run, and nothing may connect to the socket.
TEST_P(HostileTreeTest, FifosAndSocketsAreRenamedAndNeverOpened) {
  TempTree tree;
  ASSERT_EQ(mkfifo(tree.Path("ｐｉｐｅ").c_str(), 0644), 0);
  const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = tree.Path("ｓｏｃｋ");
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  // Every open of an item in the root, by anyone, shows here with its name.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(inotify_add_watch(watch, tree.root().c_str(), IN_OPEN), 0);

  const CliResult result = NothingLost(tree, Jobs()).Run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(Sorted(SplitLines(result.out)), (Lines{"R/pipe", "R/sock"}));
  EXPECT_EQ(tree.Items(), (Lines{"pipe|", "sock="}));

  std::set<std::string> opened;
  alignas(inotify_event) char events[8192];
  for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;) {
    for (const char* at = events; at < events + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) opened.insert(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  EXPECT_TRUE(opened.empty()) << *opened.begin();
  const int connection = accept(listener, nullptr, nullptr);
  const int error = errno;
  EXPECT_LT(connection, 0) << "something connected to the socket";
  EXPECT_EQ(error, EAGAIN);
  close(watch);
  close(listener);
}

// Bytes that are not UTF-8 stay exactly as they are, also right beside a
// full-width character that converts.
TEST_P(HostileTreeTest, NamesThatAreNotUtf8KeepTheirBytes) {
  struct Case {
    std::string name;
    std::string converted;
  };
  const Case cases[] = {
      {"\xE3" + FullWidth("a"),
       "\xE3"
       "a"},                               // a lead byte cut short
      {FullWidth("b") + "\x81", "b\x81"},  // a lone continuation byte
      {"\xEF\xBC" + FullWidth("c"),
       "\xEF\xBC"
       "c"},  // a full-width form cut short
      {"\xED\xA0\x80" + FullWidth("d"),
       "\xED\xA0\x80"
       "d"},  // an encoded surrogate
      {"\xC0\xAF" + FullWidth("e"),
       "\xC0\xAF"
       "e"},  // an overlong '/'
      {"\x82\x60" + FullWidth("f"),
       "\x82\x60"
       "f"},  // Shift_JIS full-width A
  };
  TempTree tree;
  Lines expected;
  for (const Case& c : cases) {
    tree.File(c.name);
    expected.push_back(c.converted);
  }
  const CliResult result = NothingLost(tree, Jobs()).Run();
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(tree.Items(), Sorted(expected));
}

TEST_P(HostileTreeTest, NamesThatWouldBecomeDotOrDotDotStay) {
  TempTree tree;
  Make(tree, {"．/", "．/ｆ", "．．", "．．．"});
  const CliResult result = NothingLost(tree, Jobs()).Run();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "R/．/f\nR/...\n");
  EXPECT_EQ(Reports(result),
            (Lines{"hankaku-cli: failed to rename 'R/．' to 'R/.': name not allowed",
                   "hankaku-cli: failed to rename 'R/．．' to 'R/..': name not allowed"}));
  EXPECT_EQ(tree.Items(), (Lines{"...", "．/", "．/f", "．．"}));
}

}  // namespace
}  // namespace hankaku
