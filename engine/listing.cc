/*
 * Counts each item listed, but keeps only folders and files that may be renamed, their names end
 * to end in one string.
 */
#include "engine/listing.h"

#include "engine/decide_new_name.h"

namespace hankaku {

void Listing::Visit(const FolderItem& item) {
  // "." and "..", which a POSIX listing holds, are no items.
  if (item.is_folder && (item.name == u"." || item.name == u"..")) return;
  ++listed_;
  if (!item.is_folder && !MayGetNewName(options_, item.name)) return;
  // Built before the append, while the size is still this name's start.
  items_.push_back(Item{static_cast<uint32_t>(names_.size()),
                        static_cast<uint32_t>(item.name.size()), item.is_folder, item.is_link});
  names_.append(item.name);
}

void Listing::Clear() {
  items_.clear();
  names_.clear();
  listed_ = 0;
}

}  // namespace hankaku
