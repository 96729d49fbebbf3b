// The way back under Windows, as on Linux, cannot be turned against its
// user: journals are read only where they are plain files of the state
// folder, in little memory and time whatever their size, and runs and
// undos on one folder never work at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win32_wine.h"
#include "tests/win32_cli_process.h"

namespace hankaku {
namespace {

using Items = std::vector<std::string>;

// A tree whose run prints more than a pipe holds: with one thread, each
// rename waits for its line, so a run whose output is not read holds on
// mid-way, the folder's lock taken.
class Win32FolderLockTest : public Win32UndoTest {
 protected:
  Win32FolderLockTest() {
    for (int i = 0; i < 1000; ++i) tree_.File("ｆｉｌｅ" + std::to_string(i));
    before_ = tree_.Items();
  }
  Items before_;
};

// A second run and an undo while a run works on the folder (spelled
// another way) stop at once; with --wait, the undo waits, and takes the run
// back once it is done.
TEST_F(Win32FolderLockTest, RunsAndUndosOnOneFolderNeverWorkAtOnce) {
  const std::string root = tree_.root();
  RunningCli run({"--jobs", "1", root});
  ASSERT_TRUE(run.started());
  ASSERT_EQ(run.Skip(1000), 1000u);
  const std::string busy = "hankaku-cli: another run or undo is working on '";
  const Result second = RunCli({InCapitals(root)});
  EXPECT_EQ(second.status, 2u);
  EXPECT_TRUE(second.err.starts_with(busy)) << second.err;
  EXPECT_TRUE(second.err.ends_with("'; nothing was renamed (--wait waits for it to end)\n"))
      << second.err;
  const Result undo = RunCli({"--undo", "\\\\?\\" + root});
  EXPECT_EQ(undo.status, 2u);
  EXPECT_TRUE(undo.err.starts_with(busy)) << undo.err;
  EXPECT_TRUE(undo.err.ends_with("'; nothing was restored (--wait waits for it to end)\n"))
      << undo.err;
  EXPECT_EQ(RunCli({"--dry-run", "--quiet", root}).status, 0u) << "a dry run changes nothing";
  ASSERT_TRUE(run.Running()) << "the run held on while the others tried";

  RunningCli waiting({"--undo", "--wait", "--quiet", InCapitals(root)});
  EXPECT_EQ(run.Wait(), 0u) << run.Err();
  EXPECT_EQ(waiting.Wait(), 0u) << waiting.Err();
  EXPECT_EQ(tree_.Items(), before_);
}

// A run ended by TerminateProcess, as a crash or Task Manager ends it,
// leaves no lock: the undo that follows takes it back at once.
TEST_F(Win32FolderLockTest, AKilledRunLeavesNoLockBehind) {
  RunningCli run({"--jobs", "1", tree_.root()});
  ASSERT_EQ(run.Skip(1000), 1000u);
  run.Kill();
  const Result undo = Run({"--undo", "--quiet"});
  EXPECT_EQ(undo.status, 0u) << undo.err;
  EXPECT_EQ(tree_.Items(), before_);
  EXPECT_EQ(state_.Items(), (Items{"local\\", "local\\hankaku\\"})) << "no lock file is left";
}

// A tree of two items that a run converted, its journals in a LOCALAPPDATA
// of its own, in `local`.
struct Converted {
  Win32TempTree local;
  Win32TempTree tree;
  Items before, after;

  Converted() {
    SetEnvironmentVariableW(L"LOCALAPPDATA", Wide(local.root()).c_str());
    tree.Folder("Ｄ");
    tree.File("Ｄ\\ｆ");
    before = tree.Items();
    const Result run = Run({"--quiet"});
    EXPECT_EQ(run.status, 0u) << run.err;
    after = tree.Items();
  }
  Result Run(std::vector<std::string> options) const {
    options.push_back(tree.root());
    return RunCli(options);
  }
  std::string journals() const { return local.Path("hankaku"); }
};
constexpr const char* kRunJournal = "run-00000000000000000001.journal";

// What only Linux can put in the state folder, or a user on Windows with a
// link: a FIFO, links to a journal or a folder, named like a newer run's
// journal, and a link in the state folder's place. None of them is read or
// followed, nor hangs the undo, which renames nothing; a run goes on beside
// a journal it cannot trust, and never writes where the state folder is a
// link.
TEST_F(Win32UndoTest, WhatIsNoPlainJournalIsRefused) {
  if (!RunningUnderWine()) GTEST_SKIP() << "made from the Linux side, there under Wine only";
  const std::string newer = "run-00000000000000000009.journal";
  struct Case {
    const char* what;
    std::string script;  // run in the state folder's parent
    std::string refusal;
    bool folder_refused;
  };
  const std::string not_plain = "not a regular file; nothing was restored\n";
  const Case cases[] = {
      {"a FIFO", "mkfifo hankaku/" + newer, not_plain, false},
      // A journal of the same folder, which someone else could change.
      {"a link to a journal",
       std::string("mkdir planted && cp hankaku/") + kRunJournal +
           " planted/ && ln -s ../planted/" + kRunJournal + " hankaku/" + newer,
       not_plain, false},
      {"a link to a folder", "mkdir planted && ln -s ../planted hankaku/" + newer, not_plain,
       false},
      {"a state folder that is a link", "mv hankaku planted && ln -s planted hankaku",
       "not the user's own: another user owns it, or may change it or a folder above it; "
       "nothing was restored\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted converted;
    RunLinuxShell(converted.local.root(), c.script);
    const Result undo = converted.Run({"--undo"});
    EXPECT_EQ(undo.status, 2u) << undo.err;
    EXPECT_TRUE(undo.err.ends_with(c.refusal)) << undo.err;
    EXPECT_EQ(converted.tree.Items(), converted.after);
    converted.tree.File("ｈ");
    const Result run = converted.Run({"--quiet"});
    EXPECT_EQ(run.status, c.folder_refused ? 2u : 0u) << run.err;
    const Items items = converted.tree.Items();
    EXPECT_EQ(std::find(items.begin(), items.end(), "ｈ") != items.end(), c.folder_refused);
  }
}

// Journals that hold nothing to take back never cost the user the run
// before them: a header alone (a run killed before its first rename), and
// six sparse gigabytes after one, read by the 32-bit program in little
// memory and without reading the gigabytes. Each is passed over, and the
// undo takes back the real run. A record after the gigabytes is still
// read, and the journal set aside as damaged.
TEST_F(Win32UndoTest, JournalsOfNoRunAreReadInLittleMemoryAndPassedOver) {
  if (!RunningUnderWine()) GTEST_SKIP() << "made from the Linux side, there under Wine only";
  const std::string planted = "run-00000000000000000007.journal";
  struct Case {
    const char* what;
    std::string tail;  // shell commands that follow the header
    bool set_aside;
  };
  const Case cases[] = {
      {"a header alone", "", false},
      {"six sparse gigabytes", " && truncate -s +6G " + planted, false},
      {"a sum line after them",
       " && truncate -s +6G " + planted + " && printf '\\nsum\\t0\\n' >> " + planted, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted converted;
    std::ifstream in(Wide(converted.journals() + "\\" + kRunJournal).c_str(), std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    in.close();
    // The header is the first record: up to its sum line's end.
    const size_t header = bytes.find('\n', bytes.find("sum\t")) + 1;
    RunLinuxShell(converted.journals(), "head -c " + std::to_string(header) + " " + kRunJournal +
                                            " > " + planted + c.tail);
    const Result undo = converted.Run({"--undo", "--quiet"});
    if (c.set_aside) {
      EXPECT_EQ(undo.status, 2u) << undo.err;
      EXPECT_NE(undo.err.find("is damaged at byte " + std::to_string(header)), std::string::npos)
          << undo.err;
      EXPECT_EQ(converted.local.Items(), (Items{"hankaku\\", std::string("hankaku\\") + kRunJournal,
                                                "hankaku\\run-00000000000000000007.damaged"}));
      EXPECT_EQ(converted.tree.Items(), converted.after);
      continue;
    }
    EXPECT_EQ(undo.status, 0u) << undo.err;
    EXPECT_EQ(converted.tree.Items(), converted.before);
    EXPECT_EQ(converted.local.Items(), Items{"hankaku\\"}) << "both journals are gone";
  }
}

}  // namespace
}  // namespace hankaku
