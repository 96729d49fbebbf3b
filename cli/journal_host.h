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
  // Null when it cannot be made; `where` names it either way, or is empty
  // when the environment gives no place for it (see NoStateFolder).
  virtual std::unique_ptr<JournalStore> OpenStateFolder(std::u16string& where, FsError& error) = 0;
  // What the user is to set when the environment gives no state folder.
  virtual std::u16string_view NoStateFolder() const = 0;
  // The absolute path of the existing folder `folder`, as the platform
  // resolves it.
  virtual FsError Resolve(const std::u16string& folder, std::u16string& absolute) = 0;
};

}  // namespace hankaku
