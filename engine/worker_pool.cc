#include "engine/worker_pool.h"

#include <system_error>
#include <utility>

namespace hankaku {
namespace {

// A file system for each of up to `jobs` threads, or none when `jobs` is 1
// or `fs` cannot serve two. Fewer than asked for when `fs` can serve only
// fewer.
std::vector<std::unique_ptr<FileSystem>> WorkerFileSystems(FileSystem& fs, unsigned jobs) {
  std::vector<std::unique_ptr<FileSystem>> file_systems;
  for (unsigned count = jobs; count > 1 && file_systems.empty(); --count) {
    for (unsigned i = 0; i < count; ++i) {
      std::unique_ptr<FileSystem> own = fs.ForWorker(count);
      if (own == nullptr) break;
      file_systems.push_back(std::move(own));
    }
    if (file_systems.size() < count) file_systems.clear();
  }
  return file_systems;
}

}  // namespace

WorkerPool::WorkerPool(FileSystem& fs, unsigned jobs)
    : fs_(fs), owned_(WorkerFileSystems(fs, jobs)) {
  if (owned_.empty()) {
    file_systems_.push_back(&fs);
    return;
  }
  for (const auto& own : owned_) file_systems_.push_back(own.get());
}

size_t WorkerPool::Start(size_t first, const Serve& serve) {
  try {
    for (size_t worker = first; worker < file_systems_.size(); ++worker) {
      threads_.emplace_back([serve, worker] { serve(worker); });
    }
  } catch (const std::system_error&) {
    file_systems_.resize(first + threads_.size());
    if (file_systems_.size() <= 1) {
      file_systems_.assign(1, &fs_);
      owned_.clear();
    }
  }
  return threads_.size();
}

void WorkerPool::Join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace hankaku
