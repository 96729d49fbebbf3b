#include "platform/posix_pages_ahead.h"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <system_error>

namespace hankaku {

PagesAhead::PagesAhead() {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread: the stores fault their pages in themselves.
  }
}

void PagesAhead::Moved(char* map, size_t from) {
  std::unique_lock lock(mutex_);
  map_ = map;
  made_ = dropped_ = from;
  left_mapping_.wait(lock, [this] { return !in_mapping_; });
  lock.unlock();
  wake_.notify_one();
}

void PagesAhead::Want(size_t until, size_t left) {
  {
    const std::lock_guard lock(mutex_);
    wanted_ = std::max(wanted_, until);
    left_ = std::max(left_, left);
  }
  wake_.notify_one();
}

void PagesAhead::Stop() {
  if (!thread_.joinable()) return;
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void PagesAhead::Run() {
  // The thread runs only on a processor that would be idle otherwise: the
  // faulting is worth doing where it costs the run's own threads nothing.
  const sched_param idle{};
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
  std::unique_lock lock(mutex_);
  for (;;) {
    // Pages the stores have already left are not faulted in.
    const auto to_fault = [this] { return faults_ && std::max(made_, left_) < wanted_; };
    wake_.wait(lock,
               [&] { return stopping_ || (map_ != nullptr && (to_fault() || dropped_ < left_)); });
    if (stopping_) return;
    char* const map = map_;
    // A stretch at a time: a store into a page being faulted in here waits
    // for the whole stretch.
    const size_t from = std::max(made_, left_);
    const size_t until = to_fault() ? std::min(wanted_, from + kStretch) : from;
    const size_t drop_from = dropped_, drop_until = left_;
    in_mapping_ = true;
    lock.unlock();
    // A write fault for each page, without a store: the contents stay.
    // Kernels before 5.14 refuse the request; the stores then fault their
    // own pages, as they would without this thread.
    const bool faulted =
        from == until || madvise(map + from, until - from, MADV_POPULATE_WRITE) == 0;
    // The pages leave the mapping, not the file: in a shared mapping a
    // page's stores are the page cache's, and dropping it marks it dirty.
    if (drop_from < drop_until) madvise(map + drop_from, drop_until - drop_from, MADV_DONTNEED);
    lock.lock();
    in_mapping_ = false;
    left_mapping_.notify_one();
    if (!faulted) faults_ = false;
    // Where the mapping moved meanwhile, its pages are asked for again.
    if (map_ == map) {
      made_ = std::max(made_, until);
      dropped_ = std::max(dropped_, drop_until);
    }
  }
}

}  // namespace hankaku
