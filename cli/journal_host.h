// What hankaku-cli asks of its platform to keep journals: the state folder
// they live in, the absolute form of a folder, by which an undo finds the
// runs on it, and the lock that keeps two runs off one folder.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/journal_catalog.h"
#include "engine/journal_store.h"

namespace hankaku {

// Held while a run or an undo works on a folder. It ends with its holder,
// however the process ends, so a killed run never blocks the next.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

class JournalHost {
 public:
  virtual ~JournalHost() = default;
  // The state folder, with `create` made (owner only) with any missing
  // folders above it; without, kNotFound where it does not exist. Refused
  // (kNotUsersOwn) unless the user owns it and nobody else may change it
  // or a folder above it. Null on failure; `where` names it either way, or
  // is empty when the environment gives no place for it (see
  // NoStateFolder).
  virtual std::unique_ptr<JournalStore> OpenStateFolder(bool create, std::u16string& where,
                                                        FsError& error) = 0;
  // What the user is to set when the environment gives no state folder, in
  // the user's language.
  virtual std::u16string NoStateFolder() const = 0;
  // The absolute path of the existing folder `folder`, as the platform
  // resolves it.
  virtual FsError Resolve(const std::u16string& folder, std::u16string& absolute) = 0;
  // Whether the absolute folder `stored`, as a journal names it, is the
  // folder `folder` that Resolve gave; by default when the texts are equal.
  virtual bool SameFolder(std::u16string_view stored, std::u16string_view folder) {
    return stored == folder;
  }
  // The file system the existing folder `absolute` is on, as the platform
  // numbers them, for the journal's header; none where it cannot tell.
  virtual std::optional<uint64_t> DeviceOf(const std::u16string& /*absolute*/) {
    return std::nullopt;
  }
  // Whether the folder `root` of a journal is gone for good: not there, and
  // the nearest folder above it that is there on the file system `device`,
  // so that this file system is there, not on a disk that is away. False
  // where the platform cannot tell.
  virtual bool GoneForGood(const std::u16string& /*root*/, uint64_t /*device*/) { return false; }
  // Takes the lock of the existing folder `folder`, the same however the
  // folder is spelled, kept in the state folder `state`. kBusy while another
  // holds it, or with `wait` once `stop` reads true before it is free.
  virtual FsError LockFolder(const std::u16string& state, const std::u16string& folder, bool wait,
                             const std::atomic<bool>* stop, std::unique_ptr<FolderLock>& lock) = 0;
};

// The host's test of a journal whose run is gone for good, for the catalog.
inline GoneTest GoneOf(JournalHost& host) {
  return [&host](const JournalHeader& header) {
    return header.device && host.GoneForGood(header.root, *header.device);
  };
}

// The host's test of a journal's folder, for the journal catalog.
inline SameFolderTest SameFolderOf(JournalHost& host) {
  return [&host](std::u16string_view stored, std::u16string_view folder) {
    return host.SameFolder(stored, folder);
  };
}

}  // namespace hankaku
