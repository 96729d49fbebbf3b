// Journal files in a real folder, mapped or, where the file system cannot
// map them, written: each record is in the file, for any other reader to
// see, as soon as it is appended, and a closed journal holds exactly what
// was appended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "engine/journal_reader.h"
#include "engine/journal_writer.h"
#include "engine/utf8_names.h"
#include "platform/folder_journal_store.h"
#include "tests/fuse_mirror.h"
#include "tests/temp_tree.h"

namespace hankaku {
namespace {

constexpr PathSyntax kPosix{u'/', 4096, false};

std::u16string Utf16(const std::string& bytes) {
  std::u16string text;
  DecodeName(bytes, text);
  return text;
}

// Whether files in `folder` can be mapped shared.
bool MapsShared(const std::string& folder) {
  const std::string path = folder + "/probe";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  if (fd < 0) return false;
  void* map = mmap(nullptr, 1, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (map != MAP_FAILED) munmap(map, 1);
  close(fd);
  unlink(path.c_str());
  return map != MAP_FAILED;
}

void ExpectEachRecordSeenAtOnceAndTheClosedFileExact(const std::string& folder) {
  FolderJournalStore store(Utf16(folder));
  std::unique_ptr<JournalFile> file;
  ASSERT_EQ(store.Create("j", file), FsError::kNone);
  struct stat status;
  ASSERT_EQ(stat((folder + "/j").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // Enough batches of long names to outgrow the file's first steps.
  const std::u16string old_name(200, u'ｆ'), new_name(200, u'f');
  const PlannedRename rename{old_name, new_name};
  JournalWriter writer(*file, u"/R", kPosix);
  ASSERT_EQ(writer.Begin(u"/abs/R"), FsError::kNone);
  constexpr size_t kBatches = 5000;
  std::string seen;
  JournalLane lane;
  for (size_t i = 0; i < kBatches; ++i) {
    ASSERT_EQ(writer.Planned(lane, u"/R/d" + Utf16(std::to_string(i)), {&rename, 1}),
              FsError::kNone);
    if (i % 1000 != 999) continue;
    // Read back through a descriptor of its own while the writer goes on.
    ASSERT_EQ(ReadStart(store, "j", size_t{1} << 30, seen), FsError::kNone);
    const JournalReading reading = ReadJournal(seen);
    ASSERT_EQ(reading.defect, JournalDefect::kNone) << i;
    EXPECT_FALSE(reading.cut_short) << i;
    ASSERT_EQ(reading.journal.batches.size(), i + 1);
    EXPECT_EQ(reading.journal.batches[i].folder, u"d" + Utf16(std::to_string(i)));
    EXPECT_EQ(reading.journal.batches[i].renames[0].first, old_name);
  }
  EXPECT_GT(seen.size(), size_t{2} << 20);  // the file grew more than once

  file.reset();
  std::string closed;
  ASSERT_EQ(ReadStart(store, "j", size_t{1} << 30, closed), FsError::kNone);
  ASSERT_FALSE(closed.empty());
  EXPECT_NE(closed.back(), '\0');  // cut to its length
  const JournalReading reading = ReadJournal(closed);
  EXPECT_EQ(reading.defect, JournalDefect::kNone);
  EXPECT_FALSE(reading.cut_short);
  EXPECT_EQ(reading.journal.batches.size(), kBatches);
  EXPECT_EQ(closed, seen.substr(0, closed.size()));
}

TEST(PosixJournalStoreTest, RecordsAreInTheFileAsSoonAsAppendedAndTheClosedFileIsExact) {
  TempTree place;
  ASSERT_TRUE(MapsShared(place.root()));
  ExpectEachRecordSeenAtOnceAndTheClosedFileExact(place.root());
}

TEST(PosixJournalStoreTest, WhereFilesCannotBeMappedTheyAreWrittenAndReadTheSame) {
  FuseMirror share({"-o", "direct_io"});
  if (!share.mounted()) GTEST_SKIP() << "bindfs cannot mount a FUSE file system here";
  if (MapsShared(share.mount())) GTEST_SKIP() << "this FUSE maps files shared with direct I/O";
  ExpectEachRecordSeenAtOnceAndTheClosedFileExact(share.mount());
}

}  // namespace
}  // namespace hankaku
