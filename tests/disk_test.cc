// hankaku-cli on the file systems users' full-width names really sit on:
// the disks Windows writes (exFAT, FAT, NTFS), an ext4 with case-insensitive
// folders, an overlay as containers mount one. Each test skips with the
// reason where this machine cannot mount its disk.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/posix_mount_kind.h"
#include "platform/posix_rename.h"
#include "tests/cli_process.h"
#include "tests/mounted_disk.h"
#include "tests/test_text.h"

namespace hankaku {
namespace {

using Lines = std::vector<std::string>;

// The failures a run's standard error reports, each as "'FROM' to 'TO':
// REASON", sorted: a dry run's "would fail to rename" and a real run's
// "failed to rename" lines alike, so that the two can be compared.
Lines Failures(const std::string& err) {
  Lines failures;
  for (const std::string& line : SplitLines(err)) {
    for (const std::string prefix :
         {"hankaku-cli: would fail to rename ", "hankaku-cli: failed to rename "}) {
      if (line.starts_with(prefix)) failures.push_back(line.substr(prefix.size()));
    }
  }
  return Sorted(failures);
}

std::string DiskName(const ::testing::TestParamInfo<DiskKind>& info) {
  std::string name = MountedDisk::NameOf(info.param);
  std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
  return name;
}

// hankaku-cli with `options` on `folder`, which the output shows as "R".
CliResult RunOn(const std::string& folder, std::vector<std::string> options = {}) {
  options.push_back(folder);
  CliResult result = RunCli(options);
  ReplaceAll(result.out, folder, "R");
  ReplaceAll(result.err, folder, "R");
  return result;
}

// The paths beneath `folder`, relative and sorted; a folder's ends in '/'.
Lines ItemsOf(const std::string& folder) {
  Lines items;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    std::string path = item.path().string().substr(folder.size() + 1);
    if (item.is_directory()) path += '/';
    items.push_back(path);
  }
  return Sorted(items);
}

// A folder of this test's own on the Samba share that scripts/test.sh
// starts, named by the variable `share`, holding `items` made through the
// share, as a user makes them; removed at the end.
class ShareFolder {
 public:
  ShareFolder(const char* share, const Lines& items) {
    const char* root = std::getenv(share);
    if (root == nullptr) {
      const char* why = std::getenv("HANKAKU_SMB_UNAVAILABLE");
      refusal_ = std::string("no Samba share: ") +
                 (why != nullptr ? why : "scripts/test.sh starts one for the tests");
      return;
    }
    path_ = std::string(root) + "/test-" + std::to_string(getpid());
    if (mkdir(path_.c_str(), 0755) != 0) throw std::runtime_error("cannot make " + path_);
    for (const std::string& item : items) {
      if (item.ends_with('/')) {
        if (mkdir((path_ + "/" + item).c_str(), 0755) != 0) {
          throw std::runtime_error("cannot make " + item);
        }
      } else {
        WriteFileAt(AT_FDCWD, path_ + "/" + item, item);
      }
    }
  }
  ~ShareFolder() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  ShareFolder(const ShareFolder&) = delete;
  ShareFolder& operator=(const ShareFolder&) = delete;

  const std::string& refusal() const { return refusal_; }
  const std::string& path() const { return path_; }

 private:
  std::string refusal_;
  std::string path_;
};

#define SKIP_UNLESS_MOUNTED(disk) \
  if (!(disk).mounted()) GTEST_SKIP() << MountedDisk::NameOf(GetParam()) << ": " << (disk).refusal()

// The kind of the file system of the folder at `path`, as a rename there
// learns it.
const MountKind& KindAt(const std::string& path) {
  static const MountKind unknown;
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  FolderDevice device;
  const bool known = fd >= 0 && KnowDevice(fd, device);
  const MountKind& kind = known ? MountKindOf(fd, device.device, device.mount) : unknown;
  if (fd >= 0) close(fd);
  EXPECT_TRUE(known) << path;
  return kind;
}

// What the platform learns of each disk from the kernel and the mount
// table, asked of the mounted disk's root.
TEST(DiskKindTest, EachDiskIsKnownForWhatItIs) {
  struct Case {
    DiskKind disk;
    bool windows_reads;
    bool folds_case;
    bool overlay_without_redirects;
  };
  const Case cases[] = {
      {DiskKind::kExfat, true, false, false},  // fuseblk: ntfs-3g or exfat-fuse, no sub-type
      {DiskKind::kFat, true, true, false},
      {DiskKind::kNtfs, true, false, false},
      {DiskKind::kNtfsWindowsNames, true, false, false},
      {DiskKind::kExt4Casefold, false, false, false},  // case is each folder's own there
      {DiskKind::kOverlay, false, false, true},
  };
  for (const Case& c : cases) {
    MountedDisk disk(c.disk, {});
    if (!disk.mounted()) {
      std::cout << "not tried: " << MountedDisk::NameOf(c.disk) << ": " << disk.refusal() << "\n";
      continue;
    }
    const MountKind& kind = KindAt(disk.tree().root());
    EXPECT_EQ(kind.windows_reads, c.windows_reads) << MountedDisk::NameOf(c.disk);
    EXPECT_EQ(kind.folds_case, c.folds_case) << MountedDisk::NameOf(c.disk);
    EXPECT_EQ(kind.overlay_without_redirects, c.overlay_without_redirects)
        << MountedDisk::NameOf(c.disk);
  }
  TempTree plain;
  const MountKind& kind = KindAt(plain.root());
  EXPECT_FALSE(kind.windows_reads || kind.folds_case || kind.overlay_without_redirects);
}

// On an overlay, a folder of the lower layer, there alone or merged with
// the upper one, is told from one made in the upper layer alone.
TEST(DiskKindTest, OverlayFoldersFromTheLowerLayerAreKnown) {
  MountedDisk disk(DiskKind::kOverlay, {"image/", "image/etc/", "merged/", "file"});
  if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
  const TempTree& tree = disk.tree();
  tree.File("merged/new");
  tree.Folder("made");
  tree.Folder("image/made");
  const int fd = open(tree.root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int image_fd = open(tree.Path("image").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_GE(image_fd, 0);
  const MountKind& kind = KindAt(tree.root());
  EXPECT_TRUE(FromLowerLayer(kind, fd, "image"));
  EXPECT_TRUE(FromLowerLayer(kind, fd, "merged"));
  EXPECT_TRUE(FromLowerLayer(kind, image_fd, "etc"));
  EXPECT_FALSE(FromLowerLayer(kind, fd, "made"));
  EXPECT_FALSE(FromLowerLayer(kind, image_fd, "made"));
  EXPECT_FALSE(FromLowerLayer(kind, fd, "file"));
  close(image_fd);
  close(fd);
}

class WindowsDiskTest : public ::testing::TestWithParam<DiskKind> {};

// Names Windows cannot open, whatever the Linux driver makes of them: exFAT
// and FAT refuse some, NTFS makes them all unless windows_names is on. The
// dry run must foresee every refusal the run meets, and both say "name not
// allowed", the Windows build's words, not the driver's ("no such file or
// folder" for a quote on exfat-fuse).
const Lines kWindowsRefuses = {"a＂b",         "ＣＯＮ",  "ｎｕｌ．ｔｘｔ",
                               "ｘ．",         "ｙ　",    "ｌｐｔ１",
                               "ｏｋ．ｔｘｔ", "ＡＵＸ/", "ＡＵＸ/ｉｎｓｉｄｅ"};

// The dry run and the run on `folder`, which holds kWindowsRefuses.
void ExpectWindowsRulesForeseen(const std::string& folder) {
  const Lines before = ItemsOf(folder);
  const Lines expected = Sorted(
      {"'R/a＂b' to 'R/a\"b': name not allowed", "'R/ＣＯＮ' to 'R/CON': name not allowed",
       "'R/ｎｕｌ．ｔｘｔ' to 'R/nul.txt': name not allowed",
       "'R/ｘ．' to 'R/x.': name not allowed", "'R/ｙ　' to 'R/y ': name not allowed",
       "'R/ｌｐｔ１' to 'R/lpt1': name not allowed", "'R/ＡＵＸ' to 'R/AUX': name not allowed"});

  const CliResult dry = RunOn(folder, {"--dry-run"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(Failures(dry.err), expected);
  EXPECT_EQ(ItemsOf(folder), before);

  const CliResult real = RunOn(folder);
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(Failures(real.err), expected);
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(ItemsOf(folder), Sorted({"a＂b", "ＣＯＮ", "ｎｕｌ．ｔｘｔ", "ｘ．", "ｙ　", "ｌｐｔ１",
                                     "ok.txt", "ＡＵＸ/", "ＡＵＸ/inside"}));
}

TEST_P(WindowsDiskTest, NamesWindowsRefusesAreNeitherMadeNorPredictedToBe) {
  MountedDisk disk(GetParam(), kWindowsRefuses);
  SKIP_UNLESS_MOUNTED(disk);
  ExpectWindowsRulesForeseen(disk.tree().root());
}

INSTANTIATE_TEST_SUITE_P(Disks, WindowsDiskTest,
                         ::testing::Values(DiskKind::kExfat, DiskKind::kFat, DiskKind::kNtfs,
                                           DiskKind::kNtfsWindowsNames),
                         DiskName);

// Two new names that differ only in case are one name where the folder
// ignores case, which the dry run must foresee as the run meets it: the
// second rename finds its name taken. Where case counts, both are made.
// The old names differ in width too, so that both can be made on every
// disk (exFAT folds full-width letters as well).
const std::vector<std::string> kCasePairs = {"ＡＢＣ.txt", "ａｂc.txt", "Ｄｏｃｓ/", "Ｄｏｃｓ/ｎ",
                                             "ＤＯcs/",    "ＤＯcs/ｍ", "ｘｙｚ"};

// The dry run and the run on `folder`, which holds kCasePairs.
void ExpectCaseForeseen(const std::string& folder, bool folds) {
  const CliResult dry = RunCli({"--dry-run", folder});
  const CliResult real = RunCli({folder});
  const Lines failures = Failures(real.err);
  EXPECT_EQ(Failures(dry.err), failures);
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(real.status, folds ? 1 : 0);
  // One of each pair fails, whichever the listing gives second.
  ASSERT_EQ(failures.size(), folds ? 2u : 0u) << real.err;
  for (const std::string& failure : failures) {
    EXPECT_TRUE(failure.ends_with(": already exists")) << failure;
  }
  EXPECT_EQ(ItemsOf(folder).size(), kCasePairs.size());
  EXPECT_TRUE(std::filesystem::exists(folder + "/xyz")) << real.out;
}

class CaseDiskTest : public ::testing::TestWithParam<DiskKind> {};

TEST_P(CaseDiskTest, NamesThatDifferOnlyInCaseAreForeseenAsTheDiskComparesThem) {
  MountedDisk disk(GetParam(), kCasePairs);
  SKIP_UNLESS_MOUNTED(disk);
  ExpectCaseForeseen(disk.tree().root(), GetParam() != DiskKind::kNtfs);
}

INSTANTIATE_TEST_SUITE_P(Disks, CaseDiskTest,
                         ::testing::Values(DiskKind::kExfat, DiskKind::kFat, DiskKind::kNtfs,
                                           DiskKind::kExt4Casefold),
                         DiskName);

// The same on the Samba share that scripts/test.sh starts, whose shares
// ignore case ("caseless", as Windows does) and heed it ("cased").
TEST(ShareCaseTest, NamesThatDifferOnlyInCaseAreForeseenAsTheShareComparesThem) {
  struct Share {
    const char* variable;
    bool folds;
  };
  for (const Share share :
       {Share{"HANKAKU_SMB_CASELESS", true}, Share{"HANKAKU_SMB_CASED", false}}) {
    SCOPED_TRACE(share.variable);
    const ShareFolder folder(share.variable, kCasePairs);
    if (!folder.refusal().empty()) GTEST_SKIP() << folder.refusal();
    ExpectCaseForeseen(folder.path(), share.folds);
  }
}

// Windows' name rules on a share too: a Windows server refuses those
// names, and Samba maps them to others, which Windows shows mangled.
TEST(ShareNameRulesTest, NamesWindowsRefusesAreNeitherMadeNorPredictedToBe) {
  const ShareFolder folder("HANKAKU_SMB_CASELESS", kWindowsRefuses);
  if (!folder.refusal().empty()) GTEST_SKIP() << folder.refusal();
  ExpectWindowsRulesForeseen(folder.path());
}

// On an overlay without redirects (as container engines mount one), a
// folder the image holds cannot be renamed: Linux says "invalid
// cross-device link". The dry run foresees it, and both say what it means
// and what helps; a file of the image, and a folder made since, are renamed.
TEST(OverlayTest, FoldersOfTheImageAreForeseenAndSaidWhyTheyStay) {
  MountedDisk disk(DiskKind::kOverlay, {"ｉｍａｇｅ/", "ｉｍａｇｅ/ｅｔｃ/",
                                        "ｉｍａｇｅ/ｅｔｃ/ｆ．ｔｘｔ", "ｆｉｌｅ．ｔｘｔ"});
  if (!disk.mounted()) GTEST_SKIP() << disk.refusal();
  const TempTree& tree = disk.tree();
  tree.Folder("ｍａｄｅ");
  tree.Folder("ｉｍａｇｅ/ｎｅｗ");
  const std::string why =
      ": folder from the overlay's lower layer (the image): renaming it needs the overlay mounted "
      "with redirect_dir=on";
  const Lines expected = Sorted(
      {"'R/ｉｍａｇｅ' to 'R/image'" + why, "'R/ｉｍａｇｅ/ｅｔｃ' to 'R/ｉｍａｇｅ/etc'" + why});

  const CliResult dry = RunCliOn(tree, {"--dry-run"});
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(Failures(dry.err), expected);

  const CliResult real = RunCliOn(tree);
  EXPECT_EQ(real.status, 1);
  EXPECT_EQ(Failures(real.err), expected);
  EXPECT_EQ(real.out, dry.out);
  EXPECT_EQ(tree.Items(), (Lines{"file.txt", "made/", "ｉｍａｇｅ/", "ｉｍａｇｅ/new/",
                                 "ｉｍａｇｅ/ｅｔｃ/", "ｉｍａｇｅ/ｅｔｃ/f.txt"}));
}

}  // namespace
}  // namespace hankaku
