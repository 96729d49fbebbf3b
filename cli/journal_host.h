// What hankaku-cli asks of its platform to keep journals: the state folder
// they live in, and the absolute form of a folder, by which an undo finds
// the runs on it.
#pragma once

#include <memory>
#include <string>

#include "engine/journal_store.h"

namespace hankaku {

class JournalHost {
 public:
  virtual ~JournalHost() = default;
  // The state folder, made (owner only) with any missing folders above it.
  // Null when it cannot be made; `where` names it either way.
  virtual std::unique_ptr<JournalStore> OpenStateFolder(std::u16string& where, FsError& error) = 0;
  // The absolute path of the existing folder `folder`, as the platform
  // resolves it.
  virtual FsError Resolve(const std::u16string& folder, std::u16string& absolute) = 0;
};

}  // namespace hankaku
