// One folder's listing, held only until its entries are in the tree. Each
// name is copied straight into the tree's arena, where the entry made for it
// keeps it, so the names of a wide folder are not held twice.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/arena.h"
#include "engine/file_system.h"

namespace hankaku {

class Listing final : public FolderVisitor {
 public:
  struct Item {
    char16_t* name;
    uint32_t length;
    bool is_folder;
    bool is_link;

    std::u16string_view view() const { return std::u16string_view(name, length); }
  };

  explicit Listing(Arena& arena) : arena_(arena) {}

  void Visit(const FolderItem& item) override;
  // Kept for the renames in it when it holds any item.
  bool KeepFolder() const override;
  void Clear() { items_.clear(); }

  const std::vector<Item>& items() const { return items_; }

 private:
  Arena& arena_;
  std::vector<Item> items_;
};

}  // namespace hankaku
