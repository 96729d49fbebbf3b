// The threads of a run or an undo, each with a file system of its own. The
// pool only makes and ends them; what they do, and how they share out the
// work, is its user's: the run's Scheduler and the undo's WorkerTeam.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/file_system.h"

namespace hankaku {

class WorkerPool {
 public:
  // The work of a thread, which it returns from only when the pool's user
  // tells it to end.
  using Serve = std::function<void(size_t worker)>;

  // Up to `jobs` workers on `fs`'s tree, each with a file system of its own;
  // as many as `fs` can serve (a low descriptor limit leaves fewer), and
  // with one, the calling thread works alone, on `fs` itself. With `most`
  // above `jobs`, Add makes more while the threads work, up to as many as
  // `fs` can serve of `most`, and every worker's share of what `fs` limits
  // is a share of that many.
  WorkerPool(FileSystem& fs, unsigned jobs, unsigned most = 0);
  // Joins the threads, which must be told to end first.
  ~WorkerPool() { Join(); }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  size_t workers() const { return file_systems_.size(); }
  // The most workers Add can bring the pool to.
  size_t most() const { return most_; }
  FileSystem& fs(size_t worker) { return *file_systems_[worker]; }

  // Starts a thread for each worker from `first` on (the calling thread is
  // worker 0 when `first` is 1). Fewer threads than that still do the whole
  // job: the workers become those whose threads started, and without any
  // but the calling thread, it works alone, on the pool's `fs`. Returns the
  // number of threads started.
  size_t Start(size_t first, const Serve& serve);
  // Makes up to `count` more workers, below most(), each with its file
  // system, for Start to start; returns how many it made. Not while Join
  // runs: the pool's user adds and ends its threads under one lock.
  size_t Add(size_t count);
  // Waits for every thread to return.
  void Join();

 private:
  FileSystem& fs_;
  size_t most_ = 1;
  unsigned share_of_ = 1;  // the workers that the copies of `fs_` share it among
  std::vector<std::unique_ptr<FileSystem>> owned_;
  std::vector<FileSystem*> file_systems_;
  std::vector<std::thread> threads_;
};

}  // namespace hankaku
