// What reading a journal for an undo asks of the heap: blocks by the
// batch, never a string by the rename. Its own program, since it counts
// every allocation the process makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/journal_reader.h"
#include "engine/journal_writer.h"
#include "tests/allocation_count.h"
#include "tests/memory_journal.h"

namespace hankaku {
namespace {

constexpr PathSyntax kPosix{u'/', 4096, false};

std::u16string Utf16(const std::string& ascii) { return {ascii.begin(), ascii.end()}; }

TEST(JournalMemoryTest, ReadingForAnUndoAllocatesByTheBatchNotByTheRename) {
  // Names longer than a string keeps in itself, as most are.
  constexpr size_t kBatches = 20, kRenames = 1000;
  std::string bytes;
  MemoryJournalFile file(bytes);
  JournalWriter writer(file, u"/R", kPosix);
  ASSERT_EQ(writer.Begin(u"/R"), FsError::kNone);
  JournalLane lane;
  std::vector<std::u16string> old_names, new_names;
  for (size_t rename = 0; rename < kRenames; ++rename) {
    new_names.push_back(u"report_2024_final_" + Utf16(std::to_string(rename)) + u".txt");
    old_names.push_back(u"ｒｅｐｏｒｔ＿２０２４＿ｆｉｎａｌ＿" + Utf16(std::to_string(rename)) +
                        u".txt");
  }
  std::vector<PlannedRename> renames;
  for (size_t rename = 0; rename < kRenames; ++rename) {
    renames.push_back({old_names[rename], new_names[rename]});
  }
  for (size_t batch = 0; batch < kBatches; ++batch) {
    const std::u16string folder = u"/R/ｄｏｃｓ/" + Utf16(std::to_string(batch));
    ASSERT_EQ(writer.Planned(lane, folder, renames), FsError::kNone);
  }

  const size_t before = AllocationsMade();
  JournalParser parser;
  // In pieces, as a file is read.
  for (size_t at = 0; at < bytes.size(); at += 64 * 1024) parser.Feed(bytes.substr(at, 64 * 1024));
  const PackedJournalReading reading = parser.FinishPacked();
  const size_t made = AllocationsMade() - before;
  ASSERT_EQ(reading.defect, JournalDefect::kNone);
  ASSERT_EQ(reading.journal.batches(), kBatches);
  EXPECT_EQ(reading.journal.rename_count(kBatches - 1), kRenames);
  // A few a batch (its blocks, the buffers that grow while it is read),
  // where strings would take two a rename.
  EXPECT_LT(made, kBatches * 10) << "of " << kBatches * kRenames << " renames";
}

}  // namespace
}  // namespace hankaku
