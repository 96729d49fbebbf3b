#include "engine/entry_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/arena.h"
#include "engine/list_filler.h"
#include "tests/entry_walk.h"

namespace hankaku {
namespace {

class EntryListTest : public ::testing::Test {
 protected:
  Entry* Make(const std::u16string& name) {
    return arena_.New<Entry>(ArenaName::Copy(arena_, name), nullptr);
  }

  Arena arena_;
  EntryList list_{arena_};
  ListFiller filler_;
};

TEST_F(EntryListTest, NewListIsEmpty) {
  EXPECT_EQ(list_.head, nullptr);
  EXPECT_EQ(list_.count, 0u);
  EXPECT_EQ(list_.parent, nullptr);
  EXPECT_TRUE(EntriesOf(list_).empty());
  EXPECT_EQ(list_.Find(u"a"), nullptr);
}

TEST_F(EntryListTest, AppendLinksInOrderAndWalkYieldsEachOnce) {
  Entry* a = Make(u"a");
  Entry* b = Make(u"b");
  filler_.Start(list_, arena_);
  filler_.Append(a);
  EXPECT_EQ(list_.head, a);
  EXPECT_EQ(a->next, nullptr);
  filler_.Append(b);
  EXPECT_EQ(list_.count, 2u);
  EXPECT_EQ(list_.head, a);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->next, nullptr);
  // Filled again, by another filler, a list goes on after its last entry.
  filler_.Finish();
  ListFiller again;
  again.Start(list_, arena_);
  Entry* c = again.Add(u"c", /*is_folder=*/false);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(again.Find(u"a"), a);

  EXPECT_EQ(EntriesOf(list_), (std::vector<Entry*>{a, b, c}));
  EXPECT_EQ(EntriesOf(list_), (std::vector<Entry*>{a, b, c}));
}

// A list keeps why its folder could not be listed in less room than an
// FsError: the kind and the system's own code both come back, whatever the
// code (a Windows one may read as negative).
TEST_F(EntryListTest, KeepsTheScanErrorKindAndSystemCode) {
  const FsError cases[] = {
      FsError::kNone,
      {FsError::kAccessDenied, 13},
      {FsError::kOther, INT32_MIN},
      {FsError::kLowerLayerFolder, INT32_MAX},
      {FsError::kIoError, -5},
  };
  EXPECT_EQ(list_.scan_error(), FsError::kNone);
  EXPECT_EQ(list_.scan_error().system_code(), 0);
  for (const FsError error : cases) {
    list_.set_scan_error(error);
    EXPECT_EQ(list_.scan_error().kind(), error.kind());
    EXPECT_EQ(list_.scan_error().system_code(), error.system_code()) << error.kind();
  }
}

// The scan puts folders first, but the lists do not rely on it: a folder
// after a file is counted, and its list, whose plan holds heap memory, is
// freed with the tree (the sanitizer builds see a leak otherwise).
TEST_F(EntryListTest, CountsItsFoldersAndFreesEveryListBeneathWhereverTheyStand) {
  auto add = [this](EntryList& list, const std::u16string& name, bool is_folder) {
    filler_.Start(list, arena_);
    Entry* entry = filler_.Add(name, is_folder);
    filler_.Finish();
    return entry;
  };
  auto root = std::make_unique<EntryList>(arena_);
  add(*root, u"file", false);
  EntryList* later = add(*root, u"folder after a file", true)->children;
  EntryList* first = add(*root, u"folder", true)->children;
  for (int i = 0; i < 20; ++i) {
    add(*later, u"f" + std::u16string(1, static_cast<char16_t>(u'a' + i)), i % 2 == 0);
    add(*first, u"g" + std::u16string(1, static_cast<char16_t>(u'a' + i)), false);
  }
  EXPECT_EQ(root->count, 3u);
  EXPECT_EQ(root->folders, 2u);
  EXPECT_EQ(later->folders, 10u);
  EXPECT_EQ(first->folders, 0u);
  // Filled, a list is searched by walking it.
  EXPECT_NE(later->Find(u"fs"), nullptr);
  EXPECT_EQ(later->Find(u"fz"), nullptr);
  later->plan = std::make_unique<NamePlan>();
  later->plan->names = std::u16string(100, u'x');
  root.reset();
}

// Short lists are walked, long ones indexed while they are filled, sized
// beforehand or not: all must give the same answers, compare unit for unit,
// and leave the list's order alone.
TEST_F(EntryListTest, FindIsExactBelowAndAboveTheIndexThreshold) {
  for (const size_t reserved : {0, 20, 5000}) {
    EntryList list(arena_);
    ListFiller filler;
    filler.Start(list, arena_);
    filler.Reserve(reserved);
    std::vector<Entry*> entries;
    for (int i = 0; i < 5000; ++i) {
      entries.push_back(Make(u"name" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                             std::u16string(1, static_cast<char16_t>(0x4E00 + i))));
      filler.Append(entries.back());
      for (int probe : {0, i / 2, i}) {
        ASSERT_EQ(filler.Find(entries[probe]->name()), entries[probe]) << i << " " << reserved;
      }
      ASSERT_EQ(filler.Find(u"nameA"), nullptr);
    }
    entries.push_back(filler.Add(u"Ｘ", /*is_folder=*/false));
    EXPECT_EQ(filler.Find(u"X"), nullptr);   // width matters
    EXPECT_EQ(filler.Find(u"ｘ"), nullptr);  // and case
    EXPECT_NE(filler.Find(u"Ｘ"), nullptr);
    EXPECT_EQ(EntriesOf(list), entries) << "the index changed the list's order";
    filler.Finish();
    EXPECT_EQ(list.Find(u"Ｘ"), entries.back());  // walked once it is filled
    EXPECT_EQ(list.Find(u"X"), nullptr);
  }
}

}  // namespace
}  // namespace hankaku
