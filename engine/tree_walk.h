// A walk down a run's tree, depth first, that holds the path of the folder
// it is in: the numbering of the folders and the report each walk with one
// of their own. Its stack is on the heap, so that the deepest tree the path
// limit allows needs no deep call stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/entry_list.h"
#include "engine/path_builder.h"

namespace hankaku {

class TreeWalk {
 public:
  struct Frame {
    EntryList* list;
    Entry* node;            // the entry at hand, null past the last
    uint32_t index;         // its place in the list
    uint32_t folders_left;  // of the list's folders, not yet passed
    bool entered;           // whether the contents of the entry at hand were walked
    size_t length;          // of the folder's path
    size_t name_pos;        // where its entries' names go in the path
  };

  explicit TreeWalk(const PathSyntax& syntax);

  // The walk begins at the chosen folder, whose list `root` is.
  void Start(EntryList& root);
  // The contents of the top frame's entry at hand, a folder, are walked
  // next, under its old name.
  void Enter();
  // Past the top frame's entry at hand.
  void Step() {
    Frame& frame = stack_.back();
    frame.node = frame.node->next;
    ++frame.index;
    frame.entered = false;
  }
  void Leave() { stack_.pop_back(); }

  bool done() const { return stack_.empty(); }
  Frame& top() { return stack_.back(); }
  bool at_root() const { return stack_.size() == 1; }

  // The path of the top frame's folder.
  std::u16string_view folder_path() const { return path_.view().substr(0, stack_.back().length); }
  // The path of the top frame's entry at hand.
  const char16_t* EntryPath();

 private:
  PathBuilder path_;
  std::vector<Frame> stack_;
};

}  // namespace hankaku
