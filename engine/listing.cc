#include "engine/listing.h"

#include <algorithm>

namespace hankaku {

void Listing::Visit(const FolderItem& item) {
  items_.push_back(Item{arena_.CopyText(item.name), static_cast<uint32_t>(item.name.size()),
                        item.is_folder, item.is_link});
}

bool Listing::KeepFolder() const {
  // Looks at three items at most: "." and "..", which a POSIX listing
  // holds, are the only names that are not an item.
  return std::any_of(items_.begin(), items_.end(),
                     [](const Item& item) { return item.view() != u"." && item.view() != u".."; });
}

}  // namespace hankaku
