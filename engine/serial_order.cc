/*
 * Walks the tree depth first and numbers a list when the walk leaves it, after its subfolders. The
 * walk's stack and the counter outlive a call, so one that stops at an unlisted folder is resumed
 * there by the next. What was left out is noted on entering a folder.
 */
#include "engine/serial_order.h"

namespace hankaku {

void SerialOrder::Number(EntryList& root, bool listed_only) {
  const auto ready = [listed_only](const EntryList& list) {
    return !listed_only || list.listed.load(std::memory_order_acquire);
  };
  if (!started_) {
    if (!ready(root)) return;
    started_ = true;
    walk_.Start(root);
    NoteLeftOut();
  }
  while (!walk_.done()) {
    TreeWalk::Frame& frame = walk_.top();
    if (frame.entered) walk_.Step();  // back from a folder's contents
    // The scan put the folders first: the files after the last are skipped.
    if (frame.folders_left == 0) frame.node = nullptr;
    while (frame.node != nullptr && frame.node->children == nullptr) walk_.Step();
    if (frame.node == nullptr) {
      EntryList& list = *frame.list;
      // With subfolders A and B, both without folders, the root gets 2 after their 0 and 1; an
      // empty list uses up a number too.
      list.order = order_++;
      if (list.count > 0) folders_.push_back(&list);
      walk_.Leave();
      continue;
    }
    // The frame stays at this folder, not marked entered, so the next call tries it again.
    if (!ready(*frame.node->children)) return;
    --frame.folders_left;
    walk_.Enter();
    NoteLeftOut();
  }
}

void SerialOrder::NoteLeftOut() {
  const EntryList& list = *walk_.top().list;
  const bool unreadable = !walk_.at_root() && list.scan_error() != FsError::kNone;
  if (!unreadable && list.skipped == nullptr) return;
  left_out_.push_back({&list, std::u16string(walk_.folder_path()), unreadable});
}

}  // namespace hankaku
