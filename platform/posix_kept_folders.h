// The folders a run keeps open from their listing until the renames in
// them are done, shared by a file system and its copies for threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include "engine/file_system.h"

namespace hankaku {

class PosixKeptFolders {
 public:
  // Room for `capacity` folders in all: a folder's place is never given to
  // another, so a released one cannot be mistaken for a later one.
  explicit PosixKeptFolders(size_t capacity);
  // Closes the folders still kept: those of a run that stopped early.
  ~PosixKeptFolders();
  PosixKeptFolders(const PosixKeptFolders&) = delete;
  PosixKeptFolders& operator=(const PosixKeptFolders&) = delete;

  // Keeps a descriptor of its own of the open folder `fd`; kNotKept when
  // the room is used up or no descriptor is left.
  KeptFolder Keep(int fd);
  // Keeps `fd` itself, which is this one's to close from now on: closed at
  // once where there is no room for it.
  KeptFolder Adopt(int fd);
  // The descriptor of `kept`, until it is released.
  int Descriptor(KeptFolder kept) const { return fds_[kept].load(std::memory_order_relaxed); }
  void Release(KeptFolder kept);

 private:
  const size_t capacity_;
  std::unique_ptr<std::atomic<int>[]> fds_;
  std::atomic<size_t> used_ = 0;
};

}  // namespace hankaku
