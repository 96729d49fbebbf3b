#include "engine/listing.h"

namespace hankaku {

void Listing::Visit(const FolderItem& item) {
  items_.push_back(Item{arena_.CopyText(item.name), static_cast<uint32_t>(item.name.size()),
                        item.is_folder, item.is_link});
}

}  // namespace hankaku
