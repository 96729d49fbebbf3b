#include "engine/entry_list.h"

#include "engine/arena.h"

namespace hankaku {

EntryList::EntryList(Arena& arena, EntryList* parent, std::u16string_view name)
    : parent(parent),
      name(name),
      depth(parent == nullptr ? 0 : static_cast<uint16_t>(parent->depth + 1)),
      arena_(&arena) {}

EntryList::~EntryList() {
  // The records live in the arena; only an index, while its folder is read,
  // and a plan, from its folder's renames to their report, own heap memory.
  // The lists beneath are destroyed deepest first by walking down and back up
  // through the parent links, each list's cursor marking how far it got: a
  // tree as deep as the path limit allows needs no stack.
  // Each list's `folders` counts down those it has left, so that the files
  // after its last folder are never walked.
  EntryList* at = this;
  at->cursor = at->head;
  for (;;) {
    ListNode* node = at->folders > 0 ? at->cursor : nullptr;
    while (node != nullptr && node->entry->children == nullptr) node = node->next;
    if (node != nullptr) {
      at->cursor = node->next;
      --at->folders;
      at = node->entry->children;
      at->cursor = at->head;
      continue;
    }
    if (at == this) break;
    EntryList* done = at;
    at = at->parent;
    done->head = nullptr;  // its lists are gone; its destructor frees its index
    done->~EntryList();
  }
}

Entry* EntryList::Find(std::u16string_view name) const {
  if (count > kIndexThreshold && indexed_) return index_.Find(name);
  for (ListNode* node = head; node != nullptr; node = node->next) {
    if (name == node->entry->name()) return node->entry;
  }
  return nullptr;
}

void EntryList::Append(Entry* entry) {
  auto* node = arena_->New<ListNode>(ListNode{nullptr, entry});
  if (head == nullptr) {
    head = node;
  } else {
    tail->next = node;
  }
  tail = node;
  ++count;
  if (entry->children != nullptr) ++folders;
  if (!indexed_) return;
  if (count > kIndexThreshold + 1) {
    index_.Insert(entry);
  } else if (count == kIndexThreshold + 1) {
    for (ListNode* n = head; n != nullptr; n = n->next) index_.Insert(n->entry);
  }
}

void EntryList::Reserve(size_t total) {
  if (total > kIndexThreshold && indexed_) index_.Reserve(static_cast<uint32_t>(total));
}

void EntryList::DropIndex() {
  index_ = NameIndex();
  indexed_ = false;
}

Entry* NewEntry(EntryList& list, char16_t* name, size_t length, bool is_folder) {
  Arena& arena = *list.arena_;
  EntryList* children =
      is_folder ? arena.New<EntryList>(arena, &list, std::u16string_view(name, length)) : nullptr;
  return arena.New<Entry>(name, length, children);
}

}  // namespace hankaku
