#include "engine/entry_list.h"

#include "engine/arena.h"

namespace hankaku {

EntryList::EntryList(Arena& arena, EntryList* parent, ArenaName name)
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
    Entry* node = at->folders > 0 ? at->cursor : nullptr;
    while (node != nullptr && node->children == nullptr) node = node->next;
    if (node != nullptr) {
      at->cursor = node->next;
      --at->folders;
      at = node->children;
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
  for (Entry* entry = head; entry != nullptr; entry = entry->next) {
    if (name == entry->name()) return entry;
  }
  return nullptr;
}

void EntryList::Append(Entry* entry) {
  if (head == nullptr) {
    head = entry;
  } else {
    tail->next = entry;
  }
  tail = entry;
  ++count;
  if (entry->children != nullptr) ++folders;
  if (!indexed_) return;
  if (count > kIndexThreshold + 1) {
    index_.Insert(entry);
  } else if (count == kIndexThreshold + 1) {
    for (Entry* e = head; e != nullptr; e = e->next) index_.Insert(e);
  }
}

void EntryList::Reserve(size_t total) {
  if (total > kIndexThreshold && indexed_) index_.Reserve(static_cast<uint32_t>(total));
}

void EntryList::DropIndex() {
  index_ = NameIndex();
  indexed_ = false;
}

Entry* NewEntry(EntryList& list, ArenaName name, bool is_folder) {
  Arena& arena = *list.arena_;
  EntryList* children = is_folder ? arena.New<EntryList>(arena, &list, name) : nullptr;
  return arena.New<Entry>(name, children);
}

}  // namespace hankaku
