// The serial renaming order, which the scheduler follows and the report
// keeps: each folder's contents before the folder, its subfolders in list
// order. Numbers each folder's list with its place in that order, as far as
// the scan has listed them while it goes on, so that little is left to
// number when it ends; and notes the folders the scan left something out of,
// whose report comes once the scan is over, in the same order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/entry_list.h"
#include "engine/tree_walk.h"

namespace hankaku {

class SerialOrder {
 public:
  // A folder the scan could not list or left names out of, with its path.
  struct LeftOut {
    const EntryList* list;
    std::u16string folder;
    bool unreadable;  // never for the chosen folder, whose error is the run's
  };

  explicit SerialOrder(const PathSyntax& syntax) : walk_(syntax) {}

  // Numbers the folders of the tree at `root` on from where it stopped, as
  // far as the scan has listed them: called while the scan goes on.
  void Follow(EntryList& root) { Number(root, /*listed_only=*/true); }
  // Once the scan has ended: numbers the rest.
  void Finish(EntryList& root) { Number(root, /*listed_only=*/false); }

  // Every list that has entries, in serial renaming order, once finished.
  std::vector<EntryList*> TakeFolders() { return std::move(folders_); }
  std::vector<LeftOut> TakeLeftOut() { return std::move(left_out_); }

 private:
  void Number(EntryList& root, bool listed_only);
  // Notes what the scan left out of the folder just entered.
  void NoteLeftOut();

  TreeWalk walk_;
  bool started_ = false;
  uint32_t order_ = 0;
  std::vector<EntryList*> folders_;
  std::vector<LeftOut> left_out_;
};

}  // namespace hankaku
