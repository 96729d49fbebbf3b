// hankaku-cli on a real SMB share: Samba's smbd on the loopback address,
// mounted through smbnetfs, as scripts/lib/samba.sh starts them (which
// scripts/test.sh does as root). Without the share each test skips, saying
// why. Trees are made and read on the local folders that smbd serves, which
// is quick; every run goes through the mount.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli_process.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : value;
}

// One share: its folder as the mount shows it, and the same folder on the
// local disk.
struct Share {
  std::string mount;
  std::string data;
};

enum class Case { kIgnored, kKept };

Share ShareWhere(Case names) {
  return names == Case::kIgnored
             ? Share{Environment("HANKAKU_SMB_CASELESS"), Environment("HANKAKU_SMB_CASELESS_DATA")}
             : Share{Environment("HANKAKU_SMB_CASED"), Environment("HANKAKU_SMB_CASED_DATA")};
}

// Relative paths beneath `root`, sorted; folders end in '/'.
Lines Items(const std::string& root) {
  Lines items;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string item = entry.path().lexically_relative(root).string();
    if (entry.is_directory() && !entry.is_symlink()) item += '/';
    items.push_back(item);
  }
  std::sort(items.begin(), items.end());
  return items;
}

// What `now` has that `before` has not, and the other way round: the first
// few of each, for a message.
std::string Difference(const Lines& before, const Lines& now) {
  Lines gone;
  Lines added;
  std::set_difference(before.begin(), before.end(), now.begin(), now.end(),
                      std::back_inserter(gone));
  std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  std::string text =
      std::to_string(gone.size()) + " gone, " + std::to_string(added.size()) + " new:";
  for (size_t i = 0; i < std::min<size_t>(gone.size(), 5); ++i) text += "\n  - " + gone[i];
  for (size_t i = 0; i < std::min<size_t>(added.size(), 5); ++i) text += "\n  + " + added[i];
  return text;
}

std::string Content(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A folder of its own on a share for each test, removed after it.
class SmbShareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Environment("HANKAKU_SMB_CASELESS").empty()) {
      const std::string reason = Environment("HANKAKU_SMB_UNAVAILABLE");
      GTEST_SKIP() << "no Samba share: "
                   << (reason.empty() ? "scripts/test.sh starts one as root (scripts/lib/samba.sh)"
                                      : reason);
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ =
        std::string(test->test_suite_name()) + "." + test->name() + "." + std::to_string(getpid());
    for (char& c : folder_) c = c == '/' ? '-' : c;
  }
  void TearDown() override {
    for (const Case names : {Case::kIgnored, Case::kKept}) {
      const Share share = ShareWhere(names);
      if (!folder_.empty() && !share.data.empty()) fs::remove_all(share.data + "/" + folder_);
    }
  }

  // The test's folder on the share, made empty on its disk and given to the
  // user smbd serves it as.
  Share Folder(Case names) const {
    const Share share = ShareWhere(names);
    return Share{share.mount + "/" + folder_, share.data + "/" + folder_};
  }
  static void GiveToShareUser(const std::string& path) {
    ASSERT_EQ(
        std::system(
            ("chown -R " + Quoted(Environment("HANKAKU_SMB_USER")) + " " + Quoted(path)).c_str()),
        0);
  }
  static void MakeTree(const std::string& root, int entries, int seed) {
    const std::string command = "python3 " + Quoted(HANKAKU_SOURCE_DIR "/bench/make_tree.py") +
                                " --entries " + std::to_string(entries) + " --seed " +
                                std::to_string(seed) + " " + Quoted(root) + " >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // The tree of bench/make_tree.py on the share, and the same tree
  // converted on the local disk: what the share's must become.
  Lines MakeTreeOnShare(const Share& where, int entries, int seed) const {
    MakeTree(where.data, entries, seed);
    GiveToShareUser(where.data);
    const TempTree local;
    const std::string copy = local.Path("tree");
    MakeTree(copy, entries, seed);
    const CliResult result = RunCli({"--quiet", copy});
    EXPECT_EQ(result.status, 0) << result.err;
    return Items(copy);
  }

 private:
  std::string folder_;
};

// A large tree converts whole at each number of threads: no folder left
// unread for want of descriptors (smbnetfs allows 1,024 open folders to all
// its clients together, far fewer than the process may open), no name left.
class SmbLargeTreeTest : public SmbShareTest,
                         public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(SmbLargeTreeTest, EveryNameConverts) {
  const Share tree = Folder(Case::kIgnored);
  const Lines converted = MakeTreeOnShare(tree, 20'000, 34);
  std::vector<std::string> arguments = GetParam();
  arguments.insert(arguments.end(), {"--quiet", tree.mount});
  const CliResult result = RunCli(arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  const Lines now = Items(tree.data);
  EXPECT_TRUE(now == converted) << Difference(converted, now);
}

INSTANTIATE_TEST_SUITE_P(, SmbLargeTreeTest,
                         ::testing::Values(std::vector<std::string>{"--jobs=1"},
                                           std::vector<std::string>{}),
                         [](const auto& info) {
                           return info.param.empty() ? std::string("DefaultJobs")
                                                     : std::string("OneJob");
                         });

// kill -9 partway through, then --undo through the share: the tree is as
// it was. On one thread, whose renames run ahead of what it printed by no
// more than the pipe and its output buffer hold: the kill lands mid-run.
TEST_F(SmbShareTest, KilledRunIsUndone) {
  const Share tree = Folder(Case::kIgnored);
  MakeTree(tree.data, 3'000, 9);
  GiveToShareUser(tree.data);
  const Lines original = Items(tree.data);
  {
    CliProcess run({"--jobs=1", tree.mount});
    // The new paths of some hundred renames, of about 1,500.
    ASSERT_EQ(run.Skip(30'000), 30'000u);
    const int status = run.Kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended by itself";
  }
  ASSERT_NE(Items(tree.data), original) << "the kill came before any rename";
  const CliResult undo = RunCli({"--undo", "--quiet", tree.mount});
  EXPECT_EQ(undo.status, 0) << undo.err;
  const Lines now = Items(tree.data);
  EXPECT_TRUE(now == original) << Difference(original, now);
}

// A new name that differs from a name in the folder only in case: where
// names are compared without regard to case that name is taken, and a
// plain rename (all smbnetfs offers: it refuses RENAME_NOREPLACE and hard
// links) would replace the item holding it. The check before the rename
// keeps it; where case counts, both stay side by side.
struct CaseClash {
  const char* name;
  const char* existing;  // a folder where it ends in '/'
  const char* full_width;
  const char* converted;
};

void PrintTo(const CaseClash& clash, std::ostream* out) { *out << clash.name; }

class SmbCaseClashTest : public SmbShareTest, public ::testing::WithParamInterface<CaseClash> {};

TEST_P(SmbCaseClashTest, TheItemHoldingTheNameStays) {
  const CaseClash clash = GetParam();
  const bool folder = std::string(clash.existing).back() == '/';
  const std::string existing =
      folder ? std::string(clash.existing).substr(0, std::string(clash.existing).size() - 1)
             : clash.existing;
  for (const Case names : {Case::kIgnored, Case::kKept}) {
    SCOPED_TRACE(names == Case::kIgnored ? "case sensitive = no" : "case sensitive = yes");
    const Share share = Folder(names);
    fs::create_directories(share.data);
    if (folder) {
      fs::create_directory(share.data + "/" + existing);
      std::ofstream(share.data + "/" + existing + "/inside") << "kept";
    } else {
      std::ofstream(share.data + "/" + existing) << "kept";
    }
    std::ofstream(share.data + "/" + clash.full_width) << "moved";
    GiveToShareUser(share.data);

    const CliResult result = RunCli({"--quiet", share.mount});
    const std::string kept = share.data + "/" + existing + (folder ? "/inside" : "");
    EXPECT_EQ(Content(kept), "kept") << result.err;
    if (names == Case::kIgnored) {
      EXPECT_NE(result.status, 0) << "the clash went unreported";
      EXPECT_EQ(Content(share.data + "/" + clash.full_width), "moved");
      EXPECT_EQ(Items(share.data).size(), folder ? 3u : 2u);
    } else {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(Content(share.data + "/" + clash.converted), "moved");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    , SmbCaseClashTest,
    ::testing::Values(CaseClash{"UpperFile", "ABC.txt", "ａｂｃ.txt", "abc.txt"},
                      CaseClash{"MixedFile", "Abc.TXT", "ａｂｃ．ｔｘｔ", "abc.txt"},
                      CaseClash{"Folder", "DOCS/", "ｄｏｃｓ", "docs"}),
    [](const auto& info) { return std::string(info.param.name); });

// smbnetfs refuses RENAME_NOREPLACE and hard links (EPERM) alike: each is
// tried once on it, then the refusal is remembered, not paid for again at
// each rename. Counted with strace; each thread may try once before the
// first refusal is remembered.
class SmbRefusedLinkTest : public SmbShareTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SmbRefusedLinkTest, IsTriedOncePerThreadAtMost) {
  if (std::system("command -v strace >/dev/null") != 0) GTEST_SKIP() << "no strace here";
  constexpr int kFiles = 200;
  const Share share = Folder(Case::kIgnored);
  fs::create_directories(share.data);
  for (int file = 0; file < kFiles; ++file) {
    std::ofstream(share.data + "/" + FullWidth("file" + std::to_string(file) + ".txt"));
  }
  GiveToShareUser(share.data);
  const TempTree log;
  const std::string jobs = "--jobs=" + std::to_string(GetParam());
  const std::string command = "strace -f -qq -e trace=linkat -o " + Quoted(log.Path("calls")) +
                              " " + Quoted(HANKAKU_CLI) + " --quiet " + jobs + " " +
                              Quoted(share.mount);
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  EXPECT_EQ(Items(share.data).size(), static_cast<size_t>(kFiles));
  for (const std::string& item : Items(share.data)) {
    EXPECT_EQ(item.rfind("file", 0), 0u) << "not converted: " << item;
  }
  size_t links = 0;
  for (const std::string& line : SplitLines(Content(log.Path("calls")))) {
    links += line.find("linkat(") != std::string::npos;
  }
  EXPECT_GE(links, 1u) << "no link tried: the share took RENAME_NOREPLACE?";
  EXPECT_LE(links, GetParam()) << "a link tried at each rename";
}

INSTANTIATE_TEST_SUITE_P(, SmbRefusedLinkTest, ::testing::Values(1u, 4u),
                         [](const auto& info) { return "Jobs" + std::to_string(info.param); });

}  // namespace
}  // namespace hankaku
