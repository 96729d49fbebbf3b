#include "platform/posix_kept_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace hankaku {

PosixKeptFolders::PosixKeptFolders(size_t capacity)
    : capacity_(capacity), fds_(std::make_unique<std::atomic<int>[]>(capacity)) {
  for (size_t i = 0; i < capacity; ++i) fds_[i].store(-1, std::memory_order_relaxed);
  // The process's table of descriptors is grown to hold them all now, in
  // one step: grown as they come, with threads running, each doubling of it
  // waits for the kernel's readers to move off the old table.
  if (capacity > 0) {
    const int highest = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(capacity));
    if (highest >= 0) close(highest);
  }
}

PosixKeptFolders::~PosixKeptFolders() {
  const size_t used = std::min(used_.load(std::memory_order_relaxed), capacity_);
  for (size_t i = 0; i < used; ++i) {
    if (const int fd = fds_[i].load(std::memory_order_relaxed); fd >= 0) close(fd);
  }
}

KeptFolder PosixKeptFolders::Keep(int fd) {
  // No copy is made where it could not be kept.
  if (used_.load(std::memory_order_relaxed) >= capacity_) return kNotKept;
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return own < 0 ? kNotKept : Adopt(own);
}

KeptFolder PosixKeptFolders::Adopt(int fd) {
  const size_t place = used_.load(std::memory_order_relaxed) >= capacity_
                           ? capacity_
                           : used_.fetch_add(1, std::memory_order_relaxed);
  if (place >= capacity_) {
    close(fd);
    return kNotKept;
  }
  fds_[place].store(fd, std::memory_order_relaxed);
  return static_cast<KeptFolder>(place);
}

void PosixKeptFolders::Release(KeptFolder kept) {
  if (const int fd = fds_[kept].exchange(-1, std::memory_order_relaxed); fd >= 0) close(fd);
}

}  // namespace hankaku
