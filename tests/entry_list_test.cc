#include "engine/entry_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/arena.h"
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
};

TEST_F(EntryListTest, NewListIsEmpty) {
  EXPECT_EQ(list_.head, nullptr);
  EXPECT_EQ(list_.tail, nullptr);
  EXPECT_EQ(list_.cursor, nullptr);
  EXPECT_EQ(list_.count, 0u);
  EXPECT_EQ(list_.parent, nullptr);
  EXPECT_TRUE(EntriesOf(list_).empty());
  EXPECT_EQ(list_.Find(u"a"), nullptr);
}

TEST_F(EntryListTest, AppendLinksInOrderAndWalkYieldsEachOnce) {
  Entry* a = Make(u"a");
  Entry* b = Make(u"b");
  list_.Append(a);
  EXPECT_EQ(list_.head, list_.tail);
  list_.Append(b);
  EXPECT_EQ(list_.count, 2u);
  EXPECT_EQ(list_.head, a);
  EXPECT_EQ(list_.tail, b);
  EXPECT_EQ(list_.head->next, list_.tail);
  EXPECT_EQ(list_.tail->next, nullptr);

  EXPECT_EQ(EntriesOf(list_), (std::vector<Entry*>{a, b}));
  EXPECT_EQ(EntriesOf(list_), (std::vector<Entry*>{a, b}));
}

// The scan puts folders first, but the lists do not rely on it: a folder
// after a file is counted, and its list, whose index holds heap memory, is
// freed with the tree (the sanitizer builds see a leak otherwise).
TEST_F(EntryListTest, CountsItsFoldersAndFreesEveryListBeneathWhereverTheyStand) {
  auto add = [this](EntryList& list, const std::u16string& name, bool is_folder) {
    Entry* entry = NewEntry(list, ArenaName::Copy(arena_, name), is_folder);
    list.Append(entry);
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
  EXPECT_NE(later->Find(u"fs"), nullptr);
  // Filled, a list is searched by walking it, with the same answers.
  later->DropIndex();
  EXPECT_NE(later->Find(u"fs"), nullptr);
  EXPECT_EQ(later->Find(u"fz"), nullptr);
  root.reset();
}

// Short lists are walked, long ones indexed, sized beforehand or not: all
// must give the same answers, compare unit for unit, and leave the list's
// order alone.
TEST_F(EntryListTest, FindIsExactBelowAndAboveTheIndexThreshold) {
  for (const size_t reserved : {0, 20, 5000}) {
    EntryList list(arena_);
    list.Reserve(reserved);
    std::vector<Entry*> entries;
    for (int i = 0; i < 5000; ++i) {
      entries.push_back(Make(u"name" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                             std::u16string(1, static_cast<char16_t>(0x4E00 + i))));
      list.Append(entries.back());
      for (int probe : {0, i / 2, i}) {
        ASSERT_EQ(list.Find(entries[probe]->name()), entries[probe]) << i << " " << reserved;
      }
      ASSERT_EQ(list.Find(u"nameA"), nullptr);
    }
    list.Append(Make(u"Ｘ"));
    EXPECT_EQ(list.Find(u"X"), nullptr);   // width matters
    EXPECT_EQ(list.Find(u"ｘ"), nullptr);  // and case
    EXPECT_NE(list.Find(u"Ｘ"), nullptr);
    entries.push_back(list.tail);
    EXPECT_EQ(EntriesOf(list), entries) << "the index changed the list's order";
  }
}

}  // namespace
}  // namespace hankaku
