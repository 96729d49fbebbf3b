// Renames that never replace, on file systems that take RENAME_NOREPLACE and
// on one that refuses it; and the memo of the refusing ones.
#include "platform/posix_rename.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/refusal_memo.h"
#include "tests/fuse_mirror.h"
#include "tests/temp_tree.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

// Remembering (8, 1) twice must not disturb the lookup. The two absent devices each share one part
// with a stored one: (8, 2) has its major number, and (0, 51) has major 0 like device 0, so a
// match on half the number would show.
TEST(RefusalMemoTest, RemembersEachDeviceItWasToldOfAndNoOther) {
  RefusalMemo memo;
  EXPECT_TRUE(memo.empty());
  EXPECT_FALSE(memo.Contains(0));
  memo.Remember(0);  // a real device number, not a free slot
  memo.Remember(makedev(8, 1));
  memo.Remember(makedev(8, 1));
  EXPECT_FALSE(memo.empty());
  const std::vector<std::pair<dev_t, bool>> cases = {
      {0, true}, {makedev(8, 1), true}, {makedev(8, 2), false}, {makedev(0, 51), false}};
  for (const auto& [device, expected] : cases) {
    EXPECT_EQ(memo.Contains(device), expected) << device;
  }
}

// Devices 1 to kCapacity fill the memo and the next three find it full. Those three must be
// dropped without pushing out an earlier entry, so what the memo holds depends on the order of
// arrival.
TEST(RefusalMemoTest, WhenFullForgetsOnlyTheDevicesThatFoundNoRoom) {
  RefusalMemo memo;
  for (dev_t device = 1; device <= RefusalMemo::kCapacity + 3; ++device) memo.Remember(device);
  for (dev_t device = 1; device <= RefusalMemo::kCapacity + 3; ++device) {
    EXPECT_EQ(memo.Contains(device), device <= RefusalMemo::kCapacity) << device;
  }
}

// Eight threads race to store devices 100 to 103, so several can find the same device absent at
// once. The check inside the loop holds whichever thread stored it, because nothing is ever
// removed.
TEST(RefusalMemoTest, ThreadsTellingOfTheSameDevicesTakeOneSlotEach) {
  RefusalMemo memo;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&memo] {
      for (int round = 0; round < 1000; ++round) {
        memo.Remember(static_cast<dev_t>(100 + round % 4));
        EXPECT_TRUE(memo.Contains(static_cast<dev_t>(100 + round % 4)));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Had a device been stored twice, the rest would not all fit.
  for (dev_t device = 1; device <= RefusalMemo::kCapacity - 4; ++device) memo.Remember(device);
  // The four shared devices and these kCapacity - 4 fill the memo exactly. The two ranges stay
  // apart only while kCapacity is below 104.
  for (dev_t device = 1; device <= RefusalMemo::kCapacity - 4; ++device) {
    EXPECT_TRUE(memo.Contains(device)) << device;
  }
  for (dev_t device = 100; device < 104; ++device) EXPECT_TRUE(memo.Contains(device));
}

dev_t DeviceOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) ADD_FAILURE() << "cannot stat " << path;
  return status.st_dev;
}

// Each rename of the table, in order, in the folder `dir`.
void ExpectRenames(int dir, FolderDevice& device) {
  struct Case {
    const char* from;
    const char* to;
    int expected;
  };
  // The order matters, as each row works on what the earlier ones left. The collisions come first,
  // and "busy" is an empty folder, which a plain rename would replace silently. By the time "link"
  // moves, its target "file" is already called "file2", so the link dangles and must be renamed
  // without being followed. The last row tries a collision again after successful renames.
  const Case cases[] = {{"file", "taken", EEXIST},    {"folder", "busy", EEXIST},
                        {"missing", "other", ENOENT}, {"file", "file2", 0},
                        {"folder", "folder2", 0},     {"link", "link2", 0},
                        {"file2", "taken", EEXIST}};
  for (const Case& c : cases) {
    EXPECT_EQ(RenameNoReplace(dir, c.from, c.to, device), c.expected) << c.from << " → " << c.to;
  }
}

// `at` is put before each name as it is, so a folder prefix needs its trailing slash. The contents
// tell afterwards which file survived: "kept" must still be there once, or "taken" was replaced.
void MakeItems(const TempTree& tree, const std::string& at) {
  tree.File(at + "file", "moved");
  tree.File(at + "taken", "kept");
  tree.Folder(at + "folder");
  tree.Folder(at + "busy");
  tree.Link(at + "link", "file");
}

// The items are made in the mirrored tree but renamed through the mount, so the final listing is
// taken from beneath the FUSE layer.
TEST(PosixRenameTest, WhereTheFlagIsRefusedLearnsItOnceAndStillNeverReplaces) {
  FuseMirror share;
  if (!share.mounted()) GTEST_SKIP() << "bindfs cannot mount a FUSE file system here";
  if (!share.RefusesNoReplace()) GTEST_SKIP() << "this bindfs takes RENAME_NOREPLACE";
  MakeItems(share.tree(), "");
  share.tree().Folder("later");
  share.tree().File("later/a");
  share.tree().File("later/b");
  const int dir = open(share.mount().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);

  FolderDevice device;
  ExpectRenames(dir, device);
  EXPECT_TRUE(device.known);
  EXPECT_EQ(device.device, DeviceOf(share.mount()));
  EXPECT_TRUE(NoReplaceRefusals().Contains(DeviceOf(share.mount())));
  // A folder opened afterwards goes straight to the fallback, and it keeps
  // what it would have replaced.
  const int later = openat(dir, "later", O_RDONLY | O_DIRECTORY);
  FolderDevice later_device;
  EXPECT_EQ(RenameNoReplace(later, "a", "b", later_device), EEXIST);
  EXPECT_EQ(RenameNoReplace(later, "a", "c", later_device), 0);
  EXPECT_TRUE(later_device.known);
  close(later);
  close(dir);

  // "later/c" holds the text "later/a", because File wrote the original path as content and a
  // rename leaves content alone.
  EXPECT_EQ(share.tree().Items(), (Lines{"busy/", "file2", "folder2/", "later/", "later/b",
                                         "later/c", "link2@", "taken"}));
  EXPECT_EQ(
      share.tree().Contents(),
      (std::map<std::string, int>{{"kept", 1}, {"moved", 1}, {"later/a", 1}, {"later/b", 1}}));
}

// The same table must give the same results here, so callers cannot tell the flag from the
// fallback. The temporary folder has to be on a file system that takes the flag.
TEST(PosixRenameTest, WhereTheFlagIsTakenNothingIsLearnt) {
  TempTree tree;
  MakeItems(tree, "");
  const int dir = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
  FolderDevice device;
  ExpectRenames(dir, device);
  close(dir);
  EXPECT_FALSE(NoReplaceRefusals().Contains(DeviceOf(tree.root())));
  EXPECT_EQ(tree.Items(), (Lines{"busy/", "file2", "folder2/", "link2@", "taken"}));
  EXPECT_EQ(tree.Contents(), (std::map<std::string, int>{{"kept", 1}, {"moved", 1}}));
}

}  // namespace
}  // namespace hankaku
