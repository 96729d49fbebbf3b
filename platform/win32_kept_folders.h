// The folders a Windows run keeps open from their listing until the renames
// in them are done, shared by a file system and its copies for threads,
// each with the file IDs its listing gave its folders: a folder opened from
// it later must be the one listed.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/file_system.h"

namespace hankaku {

// Each folder of a listing by name, with its file ID.
using ListedFolderIds = std::unordered_map<std::u16string, uint64_t>;

struct Win32KeptFolder {
  HANDLE handle;
  ListedFolderIds folder_ids;
};

class Win32KeptFolders {
 public:
  // Room for `capacity` folders in all: a folder's place is never given to
  // another, so a released one cannot be mistaken for a later one.
  explicit Win32KeptFolders(size_t capacity);
  // Closes the folders still kept: those of a run that stopped early.
  ~Win32KeptFolders();
  Win32KeptFolders(const Win32KeptFolders&) = delete;
  Win32KeptFolders& operator=(const Win32KeptFolders&) = delete;

  // Keeps `folder`, whose handle is this one's to close from now on:
  // closed at once where there is no room for it.
  KeptFolder Adopt(Win32KeptFolder folder);
  // The folder `kept`, until it is released.
  const Win32KeptFolder* Folder(KeptFolder kept) const {
    return folders_[kept].load(std::memory_order_acquire);
  }
  void Release(KeptFolder kept);

 private:
  const size_t capacity_;
  std::unique_ptr<std::atomic<Win32KeptFolder*>[]> folders_;
  std::atomic<size_t> used_ = 0;
};

}  // namespace hankaku
