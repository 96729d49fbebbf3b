#include "engine/worker_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace hankaku {

WorkerPool::WorkerPool(FileSystem& fs, unsigned jobs, unsigned most) : fs_(fs) {
  // A file system for each of `jobs` threads, each with its share of what
  // `fs` limits among the most workers it can serve, or none when `jobs`
  // is 1 or `fs` cannot serve two: the calling thread then works alone, on
  // `fs` itself.
  if (jobs > 1) {
    for (unsigned count = std::max(jobs, most); count > 1 && owned_.empty(); --count) {
      const unsigned wanted = std::min(jobs, count);
      for (unsigned i = 0; i < wanted; ++i) {
        std::unique_ptr<FileSystem> own = fs.ForWorker(count);
        if (own == nullptr) break;
        owned_.push_back(std::move(own));
      }
      if (owned_.size() < wanted) {
        owned_.clear();
      } else {
        share_of_ = count;
      }
    }
  }
  if (owned_.empty()) {
    file_systems_.push_back(&fs);
    return;
  }
  // Reserved, so that adding a worker never moves another's.
  most_ = share_of_;
  owned_.reserve(most_);
  file_systems_.reserve(most_);
  for (const auto& own : owned_) file_systems_.push_back(own.get());
}

size_t WorkerPool::Start(size_t first, const Serve& serve) {
  size_t started = 0;
  try {
    for (size_t worker = first; worker < file_systems_.size(); ++worker, ++started) {
      threads_.emplace_back([serve, worker] { serve(worker); });
    }
  } catch (const std::system_error&) {
    file_systems_.resize(first + started);
    owned_.resize(std::min(owned_.size(), file_systems_.size()));
    if (threads_.empty() && file_systems_.size() <= 1) {
      file_systems_.assign(1, &fs_);
      owned_.clear();
      most_ = 1;
    }
  }
  return started;
}

size_t WorkerPool::Add(size_t count) {
  size_t added = 0;
  for (; added < count && file_systems_.size() < most_; ++added) {
    std::unique_ptr<FileSystem> own = fs_.ForWorker(share_of_);
    if (own == nullptr) break;
    file_systems_.push_back(own.get());
    owned_.push_back(std::move(own));
  }
  return added;
}

void WorkerPool::Join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace hankaku
