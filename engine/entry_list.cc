#include "engine/entry_list.h"

#include "engine/arena.h"

namespace hankaku {

EntryList::EntryList(Arena& arena, EntryList* parent) : parent(parent), arena_(arena) {}

EntryList::~EntryList() {
  // The records live in the arena; only the child lists' indexes own heap
  // memory of their own.
  for (ListNode* node = head; node != nullptr; node = node->next) {
    if (node->entry->children != nullptr) node->entry->children->~EntryList();
  }
}

Entry* EntryList::First() {
  cursor = head;
  return Next();
}

Entry* EntryList::Next() {
  if (cursor == nullptr) return nullptr;
  ListNode* node = cursor;
  cursor = node->next;
  return node->entry;
}

Entry* EntryList::Find(std::u16string_view name) const {
  if (count > kIndexThreshold) return index_.Find(name);
  for (ListNode* node = head; node != nullptr; node = node->next) {
    if (name == node->entry->name) return node->entry;
  }
  return nullptr;
}

void EntryList::Append(Entry* entry) {
  auto* node = arena_.New<ListNode>(ListNode{nullptr, tail, entry});
  if (head == nullptr) {
    head = node;
    cursor = node;
  } else {
    tail->next = node;
  }
  tail = node;
  ++count;
  if (count > kIndexThreshold + 1) {
    index_.Insert(entry);
  } else if (count == kIndexThreshold + 1) {
    for (ListNode* n = head; n != nullptr; n = n->next) index_.Insert(n->entry);
  }
}

void EntryList::Reserve(size_t total) {
  if (total > kIndexThreshold) index_.Reserve(static_cast<uint32_t>(total));
}

Entry* EntryList::NewEntry(char16_t* name, bool is_folder) {
  EntryList* children = is_folder ? arena_.New<EntryList>(arena_, this) : nullptr;
  return arena_.New<Entry>(Entry{name, children});
}

}  // namespace hankaku
