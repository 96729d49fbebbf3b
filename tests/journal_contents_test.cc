// A journal packed as an undo keeps it: every folder and name reads back
// unit for unit, however long, whatever it holds.
#include "engine/journal_contents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/journal_format.h"
#include "engine/journal_reader.h"

namespace hankaku {
namespace {

using namespace std::string_literals;

bool SameBatches(const Journal& a, const Journal& b) {
  if (a.batches.size() != b.batches.size()) return false;
  for (size_t i = 0; i < a.batches.size(); ++i) {
    if (a.batches[i].folder != b.batches[i].folder ||
        a.batches[i].renames != b.batches[i].renames) {
      return false;
    }
  }
  return true;
}

// Folders each one deeper than the one before, as far as `depth`.
std::vector<JournalBatch> NestedFolders(size_t depth) {
  std::vector<JournalBatch> batches;
  std::u16string folder = u"ｆ";
  for (size_t i = 0; i < depth; ++i, folder += u"/ｄ" + std::u16string(i % 3 + 1, u'ｘ')) {
    batches.push_back({folder, {{u"ａ", u"a"}}});
  }
  return batches;
}

TEST(PackedJournalTest, EveryBatchReadsBackAsItWasAdded) {
  // Lengths on both sides of where a name's length takes a second unit.
  const std::u16string long_names[] = {std::u16string(0x7FFF, u'ａ'), std::u16string(0x8000, u'ｂ'),
                                       std::u16string(0x12345, u'ｃ')};
  struct Case {
    std::string what;
    std::vector<JournalBatch> batches;
  };
  const Case cases[] = {
      {"none", {}},
      {"the root's", {{u"", {{u"ａ", u"a"}, {u"ｂ", u"b"}}}}},
      {"names of every kind",
       {{u"", {{u"nul\0inside"s, u"n"}, {u"\xDC83\xDCFF", u"\xD800"}, {u"tab\tnl\n", u"x"}}}}},
      {"long names",
       {{u"", {{long_names[0], long_names[1]}, {long_names[2], u"c"}, {u"d", long_names[1]}}}}},
      {"no renames", {{u"ｅ", {}}, {u"", {{u"ａ", u"a"}}}}},
      {"folders sharing a start and not",
       {{u"ab/c", {{u"ａ", u"a"}}},
        {u"ab/cd", {{u"ａ", u"a"}}},
        {u"ab", {{u"ａ", u"a"}}},
        {u"x/../x", {{u"ａ", u"a"}}},
        {u"ab/c", {{u"ｂ", u"b"}}},
        {u"", {{u"ａ", u"a"}}},
        {u"a", {{u"ａ", u"a"}}}}},
      {"a long line of nested folders", NestedFolders(100)},
  };
  for (const Case& c : cases) {
    Journal journal{u"/R", 0x803, c.batches, {{u"ab", u"ｘ", u"x"}}};
    const PackedJournal packed = PackedJournal::From(journal);
    ASSERT_EQ(packed.batches(), journal.batches.size()) << c.what;
    std::u16string folder;
    for (size_t i = 0; i < packed.batches(); ++i) {
      const std::u16string& expected = journal.batches[i].folder;
      ASSERT_EQ(packed.folder_length(i), expected.size()) << c.what << " batch " << i;
      // Every start of it, as a batch after it may share.
      for (size_t length = 0; length <= expected.size(); ++length) {
        packed.FolderStart(i, length, folder);
        EXPECT_EQ(folder, expected.substr(0, length)) << c.what << " batch " << i;
      }
      EXPECT_EQ(packed.rename_count(i), journal.batches[i].renames.size()) << c.what;
    }
    const Journal unpacked = packed.Unpacked();
    EXPECT_TRUE(SameBatches(unpacked, journal)) << c.what;
    EXPECT_EQ(unpacked.root, journal.root) << c.what;
    EXPECT_EQ(unpacked.device, journal.device) << c.what;
    ASSERT_EQ(unpacked.failures.size(), 1u) << c.what;
    EXPECT_EQ(unpacked.failures[0].old_name, u"ｘ") << c.what;
  }
}

// A journal's batches each naming its folder from the one before, further
// than a packed folder is followed: each reads back whole.
TEST(PackedJournalTest, FoldersTakenFromBatchAfterBatchReadBackWhole) {
  std::string bytes;
  const auto record = [&](const std::string& text) {
    const size_t start = bytes.size();
    bytes += text;
    EndRecord(bytes, start);
  };
  record("hankaku journal 3\nfolder\t/R\n");
  record("batch\t0\t0\td\t1\nr\tï½\ta\n");
  std::u16string folder = u"d";
  std::vector<std::u16string> folders = {folder};
  for (size_t batch = 1; batch < 40; ++batch) {
    // Every third batch shares only part of the one before.
    const size_t shared = batch % 3 == 0 ? folder.size() - 1 : folder.size();
    record("batch\t" + std::to_string(batch) + "\t" + std::to_string(shared) + "\t/e\t1\n" +
           "r\tï½\ta\n");
    folder = folder.substr(0, shared) + u"/e";
    folders.push_back(folder);
  }
  JournalParser parser;
  ASSERT_TRUE(parser.Feed(bytes));
  const PackedJournalReading reading = parser.FinishPacked();
  ASSERT_EQ(reading.defect, JournalDefect::kNone);
  ASSERT_EQ(reading.journal.batches(), folders.size());
  for (size_t i = 0; i < folders.size(); ++i) {
    reading.journal.Folder(i, folder);
    EXPECT_EQ(folder, folders[i]) << "batch " << i;
  }
}

}  // namespace
}  // namespace hankaku
