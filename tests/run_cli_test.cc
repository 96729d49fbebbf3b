// hankaku-cli's front end on a file system in memory, where what is hard to
// bring about on a real one (memory that runs out mid-run) can be staged.
#include "cli/run_cli.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "tests/fake_file_system.h"
#include "tests/memory_console.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

// A console whose printing of new paths runs out of memory at the second
// path, as a front end's reporter may while the renames are reported.
class RunningOutConsole final : public MemoryConsole {
 public:
  void Out(std::u16string_view text) override {
    if (++outs_ == 2) throw std::bad_alloc();
    MemoryConsole::Out(text);
  }

 private:
  int outs_ = 0;
};

// Runs without a journal: folders are absolute as given.
class NoJournalHost final : public JournalHost {
 public:
  std::unique_ptr<JournalStore> OpenStateFolder(bool /*create*/, std::u16string& where,
                                                FsError& error) override {
    where.clear();
    error = FsError::kNotFound;
    return nullptr;
  }
  std::u16string NoStateFolder() const override { return u"no state folder in this test"; }
  FsError Resolve(const std::u16string& folder, std::u16string& absolute) override {
    absolute = folder;
    return FsError::kNone;
  }
  FsError LockFolder(const std::u16string& /*state*/, const std::u16string& /*folder*/,
                     bool /*wait*/, const std::atomic<bool>* /*stop*/,
                     std::unique_ptr<FolderLock>& /*lock*/) override {
    return FsError::kNone;
  }
};

// A run whose reporting runs out of memory says what it did, and how to
// finish, then gives its summary; a dry run says it renamed nothing.
TEST(RunCliTest, RunningOutOfMemoryMidRunSaysWhatWasDoneAndGivesTheSummary) {
  const struct {
    std::vector<std::u16string> arguments;
    std::string err;
    std::vector<std::u16string> tree;
  } cases[] = {
      {{u"--dry-run", u"/R"},
       "hankaku-cli: out of memory after planning 2 renames; nothing was renamed, and the rest "
       "is not planned\n"
       "hankaku-cli: 2 to rename, 0 would fail, 0 skipped (out of memory)\n",
       {u"ａ", u"ｂ", u"ｃ"}},
      {{u"--no-journal", u"/R"},
       "hankaku-cli: out of memory after 2 renames; to finish, run again: hankaku-cli "
       "--no-journal '/R'\n"
       "hankaku-cli: 2 renamed, 0 failed, 0 skipped (out of memory)\n",
       {u"a", u"b", u"ｃ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.arguments[0]));
    FakeFileSystem fs;
    fs.AddFolder(u"/R");
    for (const char16_t* name : {u"/R/ａ", u"/R/ｂ", u"/R/ｃ"}) fs.AddFile(name);
    RunningOutConsole console;
    NoJournalHost host;
    EXPECT_EQ(RunCli(c.arguments, fs, console, host), kExitFailures);
    EXPECT_EQ(Utf8(console.err), c.err);
    EXPECT_EQ(fs.Tree(u"/R"), c.tree);
  }
}

}  // namespace
}  // namespace hankaku
