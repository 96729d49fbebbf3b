#include "engine/tree_walk.h"

namespace hankaku {

TreeWalk::TreeWalk(const PathSyntax& syntax) : path_(syntax) {
  stack_.reserve(syntax.capacity / 2 + 1);  // a folder level takes two units at least
}

void TreeWalk::Start(EntryList& root) {
  stack_.clear();
  path_.Assign(root.name.view());
  const size_t name_pos = path_.AddSeparator();
  stack_.push_back({&root, root.head, 0, root.folders, false, root.name.view().size(), name_pos});
}

void TreeWalk::Enter() {
  Frame& frame = stack_.back();
  frame.entered = true;
  EntryList& list = *frame.node->children;
  path_.Cut(frame.name_pos);
  path_.Append(list.name.view());
  const size_t length = path_.size();
  const size_t name_pos = path_.AddSeparator();
  stack_.push_back({&list, list.head, 0, list.folders, false, length, name_pos});
}

const char16_t* TreeWalk::EntryPath() {
  // Entering a folder wrote beyond this level: the name is written again.
  const Frame& frame = stack_.back();
  path_.Cut(frame.name_pos);
  path_.Append(frame.node->name());
  return path_.c_str();
}

}  // namespace hankaku
