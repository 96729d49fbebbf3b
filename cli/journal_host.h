// What hankaku-cli asks of its platform to keep journals: the state folder
// they live in, and the absolute form of a folder, by which an undo finds
// the runs on it.
#pragma once

#include <memory>
#include <string>

#include "engine/journal_catalog.h"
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
  // Whether the absolute folder `stored`, as a journal names it, is the
  // folder `folder` that Resolve gave; by default when the texts are equal.
  virtual bool SameFolder(std::u16string_view stored, std::u16string_view folder) {
    return stored == folder;
  }
};

// The host's test of a journal's folder, for the journal catalog.
inline SameFolderTest SameFolderOf(JournalHost& host) {
  return [&host](std::u16string_view stored, std::u16string_view folder) {
    return host.SameFolder(stored, folder);
  };
}

}  // namespace hankaku
