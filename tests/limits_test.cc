// hankaku-cli end to end at the limits a script or a careful user meets:
// stopped by signals, writing where it cannot, names that are text for a
// terminal, few descriptors, renames the system refuses (and a dry run that
// sees them coming) and mounts inside the tree.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/convert_name.h"
#include "engine/scheduler.h"
#include "tests/cli_process.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

std::string Converted(const std::string& path) {
  std::u16string text = Utf16(path);
  ConvertName(text.data());
  return Utf8(text);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

ChildSetup Limited(int resource, rlim_t value) {
  ChildSetup setup;
  setup.limits.emplace_back(resource, value);
  return setup;
}

ChildSetup WritingTo(const std::string& path) {
  ChildSetup setup;
  setup.out_path = path;
  return setup;
}

ChildSetup NonBlocking() {
  ChildSetup setup;
  setup.nonblocking_out = true;
  return setup;
}

std::string LastLine(const std::string& text) {
  const Lines lines = SplitLines(text);
  return lines.empty() ? std::string() : lines.back();
}

// The items of the tree whose own name is converted, each by its path with
// every name converted, so that one item has one key before and after any
// of its folders is renamed.
std::multiset<std::string> ConvertedItems(const TempTree& tree) {
  std::multiset<std::string> items;
  for (std::string item : tree.Items()) {
    if (item.ends_with('/')) item.pop_back();
    const std::string name = item.substr(item.rfind('/') + 1);
    if (Converted(name) == name) items.insert(Converted(item));
  }
  return items;
}

// Folders of 1,000 files, all full-width; each file's content is its
// converted path, so the census shows each file is there exactly once.
// With threads, the renames may run ahead of the output by the scheduler's
// lag limit, so the tree is larger than that: a stop after a seeded amount
// of output always leaves renames undone for the next point.
void MakeLargeTree(const TempTree& tree) {
  constexpr int kFilesPerFolder = 1000;
  constexpr int kFolders = static_cast<int>(Scheduler::kLagLimit / kFilesPerFolder) + 20;
  char name[32];
  for (int folder = 0; folder < kFolders; ++folder) {
    std::snprintf(name, sizeof name, "dir%02d", folder);
    const std::string folder_name = name;
    tree.Folder(FullWidth(folder_name));
    for (int file = 0; file < kFilesPerFolder; ++file) {
      std::snprintf(name, sizeof name, "file%03d.txt", file);
      tree.File(FullWidth(folder_name) + "/" + FullWidth(name), folder_name + "/" + name);
    }
  }
}

// A signal at a seeded point of a large run: the run stops after the
// rename in hand, and what it printed is exactly the renames it made
// (compared with the tree before and after), then the summary says so. The
// first point comes as soon as the handlers are there, most likely in the
// scan; the later ones after a seeded amount of output.
TEST(StopSignalTest, EveryRenameMadeIsPrintedAndTheSummarySaysSo) {
  std::mt19937 random(13);
  std::uniform_int_distribution<size_t> amount(1, 300'000);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempTree tree;
    MakeLargeTree(tree);
    const Census census = tree.TakeCensus();
    for (int point = 0; point < 3; ++point) {
      const std::multiset<std::string> before = ConvertedItems(tree);
      CliProcess run({tree.root()});
      const std::string early = run.Read(point == 0 ? 0 : amount(random));
      run.AwaitHandlerOf(signal_number);
      run.Signal(signal_number);
      const std::string out = early + run.ReadToEnd();
      const int status = run.Wait();
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal_number);

      std::multiset<std::string> printed;
      for (std::string line : SplitLines(out)) {
        ASSERT_TRUE(line.starts_with(tree.root() + "/")) << line;
        printed.insert(Converted(line.substr(tree.root().size() + 1)));
      }
      std::multiset<std::string> made = ConvertedItems(tree);
      for (const std::string& item : before) made.erase(made.find(item));
      EXPECT_EQ(printed, made);
      EXPECT_EQ(tree.TakeCensus(), census);
      const std::string err = run.Err();
      EXPECT_NE(err.find("interrupted; to finish, run again: hankaku-cli '" + tree.root() + "'"),
                std::string::npos)
          << err;
      // A run that renamed something says how to take it back.
      EXPECT_EQ(LastLine(err),
                "hankaku-cli: " + std::to_string(made.size()) +
                    " renamed, 0 failed, 0 skipped (interrupted)" +
                    (made.empty() ? "" : "; undo: hankaku-cli --undo '" + tree.root() + "'"));
    }
    const CliResult finish = RunCliOn(tree, {"--quiet"});
    EXPECT_EQ(finish.status, 0) << finish.err;
    for (const auto& [path, content] : tree.Files()) ASSERT_EQ(path, content);
  }
}

// A second signal, of another kind so that the two cannot merge, ends the
// run at once with that signal's default action (the kernel delivers the
// lower-numbered one first, so either may be the second); each item is left
// whole under its old or its new name.
TEST(StopSignalTest, ASecondSignalEndsTheRunAtOnce) {
  TempTree tree;
  MakeLargeTree(tree);
  const Census census = tree.TakeCensus();
  CliProcess run({tree.root()});  // nothing reads: it soon waits to write
  run.AwaitHandlerOf(SIGTERM);
  run.AwaitHandlerOf(SIGHUP);
  run.Signal(SIGTERM);
  run.Signal(SIGHUP);
  const int status = run.Wait();
  ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status);
  EXPECT_TRUE(WTERMSIG(status) == SIGHUP || WTERMSIG(status) == SIGTERM) << WTERMSIG(status);
  EXPECT_EQ(tree.TakeCensus(), census);
  for (const auto& [path, content] : tree.Files()) {
    ASSERT_TRUE(Converted(path) == content) << path;
  }
}

// 2,000 files in one folder, so that the output is larger than any buffer
// on the way.
void MakeWideFolder(const TempTree& tree) {
  char name[32];
  for (int file = 0; file < 2000; ++file) {
    std::snprintf(name, sizeof name, "file%04d", file);
    tree.File(FullWidth(name));
  }
}

void ExpectAllConverted(const TempTree& tree) {
  for (const std::string& item : tree.Items()) ASSERT_EQ(Converted(item), item);
}

// A signal the caller ignored (nohup, trap '' HUP, SIGINT in a background
// job) stays ignored, as the shells' conventions expect: sent while the
// run works, it changes nothing. On one thread the pipe, read no further,
// holds the run while the signal comes.
TEST(StopSignalTest, ASignalIgnoredAtTheStartStaysIgnored) {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    TempTree tree;
    MakeWideFolder(tree);
    ChildSetup setup;
    setup.ignored_signals = {signal_number};
    CliProcess run({"--jobs", "1", tree.root()}, setup);
    const std::string early = run.Read(1000);
    run.Signal(signal_number);
    const std::string out = early + run.ReadToEnd();
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << run.Err();
    EXPECT_EQ(SplitLines(out).size(), 2000u);
    EXPECT_EQ(run.Err().find("interrupted"), std::string::npos) << run.Err();
    ExpectAllConverted(tree);
  }
}

// Output that cannot be written is a failure, said once with its reason;
// the renames still all happen, and each path that was written whole is one
// of them.
TEST(WriteErrorTest, AFailedWriteIsReportedOnceAndEveryRenameIsMade) {
  // A file size limit would stop the journal's writes too, and with them
  // the run: that case runs without one.
  const struct {
    const char* what;
    ChildSetup setup;
    std::vector<std::string> options;
    std::string message;
    std::string summary;
  } cases[] = {
      {"a full device",
       WritingTo("/dev/full"),
       {},
       "write error: no space left on device",
       "hankaku-cli: 2000 renamed, 0 failed, 0 skipped" + std::string(kUndoHint)},
      {"a file size limit",
       Limited(RLIMIT_FSIZE, 4096),
       {"--no-journal"},
       "write error: file too large",
       "hankaku-cli: 2000 renamed, 0 failed, 0 skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    MakeWideFolder(tree);
    const CliResult result = RunCliOn(tree, c.options, RunAs::kCaller, c.setup);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(Count(result.err, c.message), 1u) << result.err;
    EXPECT_EQ(LastLine(result.err), c.summary);
    ExpectAllConverted(tree);
    EXPECT_LE(result.out.size(), 4096u);
    const Lines items = tree.Items();
    Lines written = SplitLines(result.out);
    if (!result.out.ends_with('\n') && !written.empty()) written.pop_back();  // cut short
    for (const std::string& line : written) {
      EXPECT_TRUE(std::binary_search(items.begin(), items.end(), line.substr(2))) << line;
    }
  }
}

// A non-blocking standard output read slowly: every line arrives.
TEST(WriteErrorTest, ANonBlockingPipeReadSlowlyGetsEveryLine) {
  TempTree tree;
  MakeWideFolder(tree);
  CliProcess run({tree.root()}, NonBlocking());
  std::string out;
  for (std::string part; !(part = run.Read(512)).empty(); usleep(200)) out += part;
  const int status = run.Wait();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << run.Err();
  EXPECT_EQ(run.Err(),
            "hankaku-cli: 2000 renamed, 0 failed, 0 skipped; undo: hankaku-cli --undo '" +
                tree.root() + "'\n");
  Lines printed = SplitLines(out);
  for (std::string& line : printed) line = line.substr(tree.root().size() + 1);
  std::sort(printed.begin(), printed.end());
  EXPECT_EQ(printed, tree.Items());
}

// Names that hold what a terminal acts on: their exact bytes to a pipe or
// a file, NUL-ended with -0, escaped on a terminal and in every message.
TEST(NameTextTest, RawToPipesEscapedOnTerminalsAndInMessages) {
  const struct {
    std::string name;   // on disk; its first character converts
    std::string shown;  // its new name as a terminal shows it
  } cases[] = {
      {"ｎ\nx", "n\\nx"},
      {"ｅ\x1b[2J", "e\\x1b[2J"},
      {"ｂ\a\x7f\x01", "b\\x07\\x7f\\x01"},
      {"ｔ\t\r", "t\\t\\r"},
      {"ｃ\xc2\x85", "c\\u0085"},     // NEL, a C1 control
      {"ｉ\xff\xfe", "i\\xff\\xfe"},  // not UTF-8
      {"ｐ\\", "p\\"},                // a backslash stays itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    const std::string new_name = Converted(c.name);
    {
      TempTree tree;
      tree.File(c.name);
      EXPECT_EQ(RunCliOn(tree).out, "R/" + new_name + "\n");
    }
    {
      TempTree tree;
      tree.File(c.name);
      EXPECT_EQ(RunCliOn(tree, {"-0"}).out, "R/" + new_name + std::string(1, '\0'));
    }
    {
      TempTree tree;
      tree.File(c.name);
      const std::string seen = RunOnTerminal({tree.root()}).out;
      EXPECT_NE(seen.find(tree.root() + "/" + c.shown + "\r\n"), std::string::npos) << seen;
    }
    {
      TempTree tree;
      tree.File(c.name);
      tree.File(new_name);  // taken: the rename fails and is reported
      const CliResult result = RunCliOn(tree);
      EXPECT_EQ(result.out, "");
      const std::string old_shown = c.name.substr(0, 3) + c.shown.substr(1);
      EXPECT_NE(result.err.find("failed to rename 'R/" + old_shown + "' to 'R/" + c.shown +
                                "': already exists\n"),
                std::string::npos)
          << result.err;
      for (const char control : std::string("\n\x1b\a\x7f\x01\t\r")) {
        if (control != '\n') {
          EXPECT_EQ(result.err.find(control), std::string::npos);
        }
      }
      EXPECT_EQ(Count(result.err, "\n"), 2u);  // the failure and the summary
    }
  }
}

// Few descriptors: the chain of open folders fits the limit, and gives
// some back when the process runs out all the same (a parent left more
// descriptors open than the budget allows for), so a deep tree converts
// completely. The journal and the lock of the folder hold a descriptor
// each: where only what the chain can live with is free (the standard
// streams and three folders), the run goes without a journal; with two
// more free, with one.
TEST(DescriptorTest, DeepTreesConvertCompletelyWithFewDescriptors) {
  const struct {
    rlim_t limit;
    int inherited;
    size_t depth;
    bool journal;
  } cases[] = {{16, 0, 300, true},
               {6, 0, 120, false},
               {8, 0, 120, true},
               {16, 10, 200, false},
               {18, 10, 200, true}};
  for (const auto& c : cases) {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizers check types through a pipe of their own, which a
    // process that keeps all its descriptors in use cannot make (nor one
    // whose journal takes the last spare one).
    if (c.inherited > 0 || (c.journal && c.limit < 16)) continue;
#endif
    SCOPED_TRACE(testing::Message() << c.limit << " descriptors, " << c.inherited << " taken");
    TempTree tree;
    close(tree.Nest("ｄ", c.depth));
    ChildSetup setup = Limited(RLIMIT_NOFILE, c.limit);
    setup.inherited_descriptors = c.inherited;
    std::vector<std::string> options{"--quiet"};
    if (!c.journal) options.push_back("--no-journal");
    const CliResult result = RunCliOn(tree, options, RunAs::kCaller, setup);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(LastLine(result.err), "hankaku-cli: " + std::to_string(c.depth) +
                                        " renamed, 0 failed, 0 skipped" +
                                        (c.journal ? kUndoHint : ""));
    ExpectAllConverted(tree);
  }
}

// An error with no word of its own is told in the system's words, never as
// a bare "failed". (Too few descriptors for two folders would show one too,
// but the sanitizers need descriptors of their own to run at all.)
TEST(DescriptorTest, ErrorsWithoutAWordOfTheirOwnAreWorded) {
  TempTree tree;
  tree.Link("loop", "loop");
  const CliResult result = RunCli({tree.Path("loop")});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("cannot read folder '" + tree.Path("loop") +
                            "': too many levels of symbolic links\n"),
            std::string::npos)
      << result.err;
}

// Undoes what a fixture did that would stop the tree from being removed.
class Cleanup {
 public:
  ~Cleanup() {
    for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) (*it)();
  }
  void Add(std::function<void()> step) { steps_.push_back(std::move(step)); }

 private:
  std::vector<std::function<void()>> steps_;
};

bool Chattr(const char* flags, const std::string& path) {
  const std::string command = "chattr " + std::string(flags) + " '" + path + "' 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

bool Mounted(const char* source, const std::string& target, const char* type, unsigned long flags) {
  return mount(source, target.c_str(), type, flags, nullptr) == 0;
}

// The lines of a run as a real run words them: standard output, then the
// failures sorted, then the summary.
Lines AsARealRun(const CliResult& result) {
  Lines lines = SplitLines(result.out);
  Lines err = SplitLines(result.err);
  for (std::string& line : err) {
    ReplaceAll(line, "would fail to rename", "failed to rename");
    ReplaceAll(line, " to rename, ", " renamed, ");
    ReplaceAll(line, " would fail, ", " failed, ");
    ReplaceAll(line, kUndoHint, "");  // a dry run keeps no journal to take back
  }
  if (!err.empty()) std::sort(err.begin(), err.end() - 1);
  lines.insert(lines.end(), err.begin(), err.end());
  return lines;
}

// Each refusal the system gives a rename, met by a dry run and then by a
// real run of one tree: the same lines and failures, the expected reason
// among them, and nothing changed by the dry run.
TEST(DryRunRefusalTest, ADryRunPredictsEachRefusalAsTheRealRunMeetsIt) {
  const Identity user = UnprivilegedIdentity();
  const bool root = geteuid() == 0;
  struct Case {
    const char* what;
    RunAs as;
    // Makes the tree; returns where to run, or "" to skip with `what`.
    std::function<std::string(const TempTree&, Cleanup&)> make;
    std::string reason;
  };
  const Case cases[] = {
      {"a read-only bind mount", RunAs::kCaller,
       [](const TempTree& tree, Cleanup& cleanup) -> std::string {
         tree.Folder("src/ｄ");
         tree.File("src/ｄ/ｆ");
         tree.File("src/ｇ");
         tree.File("src/ｔ");
         tree.File("src/t");  // taken too: the file system's refusal comes first
         tree.Folder("ro");
         const std::string ro = tree.Path("ro");
         if (!Mounted(tree.Path("src").c_str(), ro, nullptr, MS_BIND)) return "";
         cleanup.Add([ro] { umount(ro.c_str()); });
         if (!Mounted(nullptr, ro, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY)) return "";
         return ro;
       },
       "read-only file system"},
      {"a folder of mode 0555", RunAs::kUnprivileged,
       [user](const TempTree& tree, Cleanup&) {
         tree.Folder("ｆ/ｓｕｂ");
         tree.File("ｆ/ｓｕｂ/ｘ");
         tree.File("ｆ/ｙ");
         tree.File("ｆ/ｚ");
         tree.File("ｆ/z");  // taken: looked up before write permission
         tree.GiveTo(user.uid, user.gid);
         chmod(tree.Path("ｆ").c_str(), 0555);
         return tree.root();
       },
       "permission denied"},
      {"a folder of mode 0400", RunAs::kUnprivileged,
       [user](const TempTree& tree, Cleanup&) {
         tree.Folder("ｌ/ｓｕｂ");
         tree.File("ｌ/ｙ");
         tree.GiveTo(user.uid, user.gid);
         chmod(tree.Path("ｌ").c_str(), 0400);  // listed, never searched
         return tree.root();
       },
       "permission denied"},
      {"a sticky folder of another user", RunAs::kUnprivileged,
       [user, root](const TempTree& tree, Cleanup&) -> std::string {
         if (!root) return "";
         tree.Folder("ｓ");
         tree.File("ｓ/ｍｉｎｅ");
         tree.File("ｓ/ｔｈｅｉｒｓ");
         tree.GiveTo(user.uid, user.gid);
         if (chown(tree.Path("ｓ").c_str(), 0, 0) != 0 ||
             chown(tree.Path("ｓ/ｔｈｅｉｒｓ").c_str(), 0, 0) != 0 ||
             chmod(tree.Path("ｓ").c_str(), 01777) != 0) {
           return "";
         }
         return tree.root();
       },
       "permission denied"},
      {"an immutable file and an append-only folder", RunAs::kCaller,
       [](const TempTree& tree, Cleanup& cleanup) -> std::string {
         tree.File("ｉ");
         tree.Folder("ａ");
         tree.File("ａ/ｆ");
         tree.File("ｏｋ");
         const std::string file = tree.Path("ｉ");
         const std::string folder = tree.Path("ａ");
         if (!Chattr("+i", file)) return "";
         cleanup.Add([file] { Chattr("-i", file); });
         if (!Chattr("+a", folder)) return "";
         cleanup.Add([folder] { Chattr("-a", folder); });
         return tree.root();
       },
       "permission denied"},
      // Pairs whose new name is one: a folder, renamed before the files
      // beside it, takes the name, and the file the system would refuse
      // meets it taken, which the system checks first.
      {"an immutable file whose new name a folder takes", RunAs::kCaller,
       [](const TempTree& tree, Cleanup& cleanup) -> std::string {
         tree.Folder("p１");
         tree.File("ｐ１");
         const std::string file = tree.Path("ｐ１");
         if (!Chattr("+i", file)) return "";
         cleanup.Add([file] { Chattr("-i", file); });
         return tree.root();
       },
       "already exists"},
      {"a file of another user in a sticky folder, whose new name a folder takes",
       RunAs::kUnprivileged,
       [user, root](const TempTree& tree, Cleanup&) -> std::string {
         if (!root) return "";
         tree.Folder("ｓ/p１");
         tree.File("ｓ/ｐ１");
         tree.GiveTo(user.uid, user.gid);
         if (chown(tree.Path("ｓ").c_str(), 0, 0) != 0 ||
             chown(tree.Path("ｓ/ｐ１").c_str(), 0, 0) != 0 ||
             chmod(tree.Path("ｓ").c_str(), 01777) != 0) {
           return "";
         }
         return tree.root();
       },
       "already exists"},
      {"a file mount point whose new name a folder takes", RunAs::kCaller,
       [](const TempTree& tree, Cleanup& cleanup) -> std::string {
         tree.Folder("m１");
         tree.File("ｍ１");
         tree.File("source");
         const std::string mount_point = tree.Path("ｍ１");
         if (!Mounted(tree.Path("source").c_str(), mount_point, nullptr, MS_BIND)) return "";
         cleanup.Add([mount_point] { umount(mount_point.c_str()); });
         return tree.root();
       },
       "already exists"},
      {"a mount point", RunAs::kCaller,
       [](const TempTree& tree, Cleanup& cleanup) -> std::string {
         tree.Folder("ｍ");
         tree.File("ｏｋ");
         const std::string mount_point = tree.Path("ｍ");
         if (!Mounted("none", mount_point, "tmpfs", 0)) return "";
         cleanup.Add([mount_point] { umount(mount_point.c_str()); });
         return tree.root();
       },
       "in use"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempTree tree;
    Cleanup cleanup;
    const std::string folder = c.make(tree, cleanup);
    if (folder.empty()) {
      std::printf("skipped: %s cannot be made here (needs root and a file system that has it)\n",
                  c.what);
      continue;
    }
    const Census census = tree.TakeCensus();
    CliResult dry = RunCli({"--dry-run", folder}, c.as);
    EXPECT_EQ(tree.TakeCensus(), census);
    CliResult real = RunCli({folder}, c.as);
    for (CliResult* result : {&dry, &real}) {
      ReplaceAll(result->out, folder, "R");
      ReplaceAll(result->err, folder, "R");
    }
    EXPECT_EQ(AsARealRun(dry), AsARealRun(real)) << "dry run:\n"
                                                 << dry.err << "real run:\n"
                                                 << real.err;
    EXPECT_NE(real.err.find("': " + c.reason + "\n"), std::string::npos) << real.err;
    EXPECT_EQ(real.status, 1);
  }
}

// -x: a folder on another file system is not entered, and its own rename
// is still tried (a mount point cannot be renamed: "in use"); without it,
// the mounted folder's contents are converted.
TEST(OneFileSystemTest, OtherFileSystemsAreNotEntered) {
  TempTree tree;
  tree.Folder("ｍ");
  tree.Folder("ｄ/ｅ");
  const std::string mount_point = tree.Path("ｍ");
  if (geteuid() != 0 || !Mounted("none", mount_point, "tmpfs", 0)) {
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  Cleanup cleanup;
  cleanup.Add([mount_point] { umount(mount_point.c_str()); });
  tree.File("ｍ/ｆ");

  const CliResult staying = RunCliOn(tree, {"-x"});
  EXPECT_EQ(staying.out, "R/ｄ/e\nR/d\n");
  EXPECT_EQ(staying.err,
            "hankaku-cli: failed to rename 'R/ｍ' to 'R/m': in use\n"
            "hankaku-cli: 2 renamed, 1 failed, 0 skipped" +
                std::string(kUndoHint) + "\n");
  EXPECT_EQ(tree.Items(), (Lines{"d/", "d/e/", "ｍ/", "ｍ/ｆ"}));

  const CliResult entering = RunCliOn(tree, {"--one-file-system", "--dry-run"});
  EXPECT_EQ(entering.out, "");
  const CliResult default_run = RunCliOn(tree);
  EXPECT_EQ(default_run.out, "R/ｍ/f\n");
  EXPECT_EQ(tree.Items(), (Lines{"d/", "d/e/", "ｍ/", "ｍ/f"}));
}

// A state folder on a small file system: the journal grows in steps that
// fit it, so a small run keeps its journal; one whose journal outgrows the
// room stops before renaming what it cannot record, and what it did is
// taken back.
TEST(SmallStateFolderTest, TheJournalFitsTheRoomThereIs) {
  TempTree place;
  const std::string state = place.Path("state");
  place.Folder("state");
  if (geteuid() != 0 || mount("none", state.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "mounting a tmpfs needs root";
  }
  Cleanup cleanup;
  cleanup.Add([state] { umount(state.c_str()); });
  ChildSetup setup;
  setup.environment = {{"XDG_STATE_HOME", state}};

  TempTree small;
  small.File("ａ");
  ASSERT_EQ(RunCliOn(small, {"--quiet"}, RunAs::kCaller, setup).status, 0);
  EXPECT_EQ(small.Items(), Lines{"a"});
  EXPECT_EQ(RunCliOn(small, {"--undo", "--quiet"}, RunAs::kCaller, setup).status, 0);
  EXPECT_EQ(small.Items(), Lines{"ａ"});

  // Some 150 KiB of journal, in folders of a few names each.
  TempTree large;
  const std::string name = FullWidth(std::string(40, 'n'));
  for (int folder = 0; folder < 100; ++folder) {
    const std::string path = "d" + std::to_string(folder);
    large.Folder(path);
    for (int file = 0; file < 10; ++file) large.File(path + "/" + name + std::to_string(file));
  }
  const Lines before = large.Items();
  const CliResult run = RunCliOn(large, {"--quiet", "--jobs", "1"}, RunAs::kCaller, setup);
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("no space left; stopped before renaming what it does not record"),
            std::string::npos)
      << run.err;
  EXPECT_NE(large.Items(), before) << "what fitted was renamed";
  const CliResult undo = RunCliOn(large, {"--undo", "--quiet"}, RunAs::kCaller, setup);
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_EQ(large.Items(), before);
}

}  // namespace
}  // namespace hankaku
