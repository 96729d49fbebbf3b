#include "engine/entry_list.h"

#include "engine/arena.h"

namespace hankaku {

EntryList::EntryList(EntryList* parent, ArenaName name)
    : parent(parent),
      name(name),
      depth(parent == nullptr ? 0 : static_cast<uint16_t>(parent->depth + 1)) {}

EntryList::~EntryList() {
  // The records live in the arena; only a plan, from its folder's renames to
  // their report, owns heap memory.
  // The lists beneath are destroyed deepest first by walking down and back up
  // through the parent links, each list's head, which nothing reads once its
  // tree is destroyed, marking how far the walk got: a tree as deep as the
  // path limit allows needs no stack.
  // Each list's `folders` counts down those it has left, so that the files
  // after its last folder are never walked, and a list whose lists are gone
  // is not walked again by its own destructor.
  EntryList* at = this;
  for (;;) {
    Entry* node = at->folders > 0 ? at->head : nullptr;
    while (node != nullptr && node->children == nullptr) node = node->next;
    if (node != nullptr) {
      at->head = node->next;
      --at->folders;
      at = node->children;
      continue;
    }
    if (at == this) break;
    EntryList* done = at;
    at = at->parent;
    done->~EntryList();  // frees its plan
  }
}

Entry* EntryList::Find(std::u16string_view name) const {
  for (Entry* entry = head; entry != nullptr; entry = entry->next) {
    if (name == entry->name()) return entry;
  }
  return nullptr;
}

Entry* NewEntry(Arena& arena, EntryList& list, ArenaName name, bool is_folder) {
  EntryList* children = is_folder ? arena.New<EntryList>(&list, name) : nullptr;
  return arena.New<Entry>(name, children);
}

}  // namespace hankaku
