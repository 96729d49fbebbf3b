#include "platform/posix_kept_folders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace hankaku {

PosixKeptFolders::PosixKeptFolders(size_t capacity)
    : capacity_(capacity), fds_(std::make_unique<std::atomic<int>[]>(capacity)), bound_(capacity) {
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
  if (used_.load(std::memory_order_relaxed) >= capacity_ ||
      open_.load(std::memory_order_relaxed) >= bound_.load(std::memory_order_relaxed)) {
    return kNotKept;
  }
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  return own < 0 ? kNotKept : Adopt(own);
}

KeptFolder PosixKeptFolders::Adopt(int fd) {
  const size_t place =
      used_.load(std::memory_order_relaxed) >= capacity_ ||
              open_.load(std::memory_order_relaxed) >= bound_.load(std::memory_order_relaxed)
          ? capacity_
          : used_.fetch_add(1, std::memory_order_relaxed);
  if (place >= capacity_) {
    close(fd);
    return kNotKept;
  }
  open_.fetch_add(1, std::memory_order_relaxed);
  fds_[place].store(fd, std::memory_order_relaxed);
  return static_cast<KeptFolder>(place);
}

void PosixKeptFolders::Release(KeptFolder kept) {
  if (const int fd = fds_[kept].exchange(-1, std::memory_order_relaxed); fd >= 0) {
    close(fd);
    open_.fetch_sub(1, std::memory_order_relaxed);
  }
}

PosixKeptFolders::Worker::Worker(PosixKeptFolders& kept) : kept_(kept) {
  const std::lock_guard lock(kept_.give_back_);
  kept_.workers_.push_back(this);
}

PosixKeptFolders::Worker::~Worker() {
  const std::lock_guard lock(kept_.give_back_);
  std::erase(kept_.workers_, this);
}

// Enter and GiveBackAt each write one value, the thread's presence or the
// place's descriptor, then read the other (both sequentially consistent):
// either the thread sees the descriptor gone, or GiveBackAt sees the thread
// and puts the descriptor back. A descriptor in use is never closed under a
// thread, whose renames would then go to whatever folder took its number.
// Leave only releases: what the thread did in the folder is done before
// GiveBackAt, seeing it gone, closes the folder.
int PosixKeptFolders::Worker::Enter(KeptFolder kept) {
  in_.store(kept);
  return kept_.fds_[kept].load();
}

bool PosixKeptFolders::WorkedIn(KeptFolder place) const {
  for (const Worker* worker : workers_) {
    if (worker->in_.load() == place) return true;
  }
  return false;
}

bool PosixKeptFolders::GiveBackAt(KeptFolder place) {
  if (WorkedIn(place)) return false;
  const int fd = fds_[place].exchange(-1);
  if (fd < 0) return false;
  if (WorkedIn(place)) {
    // Back for the thread that came in meanwhile. Nothing else puts a
    // descriptor in a place that had one, so the place is still empty (or
    // released meanwhile, which found it empty: then it is closed with the
    // rest at the end).
    fds_[place].store(fd);
    return false;
  }
  close(fd);
  open_.fetch_sub(1, std::memory_order_relaxed);
  given_back_.fetch_add(1, std::memory_order_release);
  return true;
}

bool PosixKeptFolders::GiveBack() {
  const std::lock_guard lock(give_back_);
  const size_t open = open_.load(std::memory_order_relaxed);
  const size_t bound = open - (open + 7) / 8;
  size_t was = bound_.load(std::memory_order_relaxed);
  while (bound < was && !bound_.compare_exchange_weak(was, bound, std::memory_order_relaxed)) {
  }
  bool given = false;
  const size_t used = std::min(used_.load(std::memory_order_relaxed), capacity_);
  for (size_t i = 0;
       i < used && open_.load(std::memory_order_relaxed) > bound_.load(std::memory_order_relaxed);
       ++i) {
    given = GiveBackAt(static_cast<KeptFolder>(i)) || given;
  }
  return given;
}

}  // namespace hankaku
