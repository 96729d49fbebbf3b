// One folder's listing, held only while the scan fills the folder's list:
// its folders and the files whose names change, in room of the worker's
// that is used again for each folder. A file that keeps its name is counted
// and dropped as it is listed, since nothing of a run needs it again: the
// tree holds only what the renames need, and a folder's names are copied
// into the tree's arena only once the scan keeps them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_system.h"
#include "engine/run_options.h"

namespace hankaku {

class Listing final : public FolderVisitor {
 public:
  struct Item {
    uint32_t offset;  // of its name in the listing's names
    uint32_t length;
    bool is_folder;
    bool is_link;
  };

  // Files are kept where `options` may give them a new name.
  explicit Listing(const RunOptions& options) : options_(options) {}

  void Visit(const FolderItem& item) override;
  // Kept for the renames in it when it holds a folder or a file to rename.
  bool KeepFolder() const override { return !items_.empty(); }
  void Clear();

  // The folders and the files to rename, in listing order; "." and ".."
  // are no items.
  const std::vector<Item>& items() const { return items_; }
  std::u16string_view name(const Item& item) const {
    return std::u16string_view(names_).substr(item.offset, item.length);
  }
  // The items listed, kept or not.
  size_t listed() const { return listed_; }

 private:
  const RunOptions& options_;
  std::vector<Item> items_;
  std::u16string names_;
  size_t listed_ = 0;
};

}  // namespace hankaku
