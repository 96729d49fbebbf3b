// Threads that share out the tasks of one step at a time, for the undo: the
// calling thread hands them a number of tasks, works on them too, and goes
// on once every task is done. Each thread has a file system of its own,
// from the WorkerPool it runs on.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

#include "engine/file_system.h"
#include "engine/worker_pool.h"

namespace hankaku {

class WorkerTeam {
 public:
  // The work of task `task`, done on the thread whose file system is
  // `worker`'s (0 is the calling thread's).
  using Work = std::function<void(size_t task, size_t worker)>;

  // Up to `jobs` workers on `fs`'s tree; with one, the calling thread alone
  // works, on `fs` itself.
  WorkerTeam(FileSystem& fs, unsigned jobs);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  size_t workers() const { return pool_.workers(); }
  FileSystem& fs(size_t worker) { return pool_.fs(worker); }

  // Does tasks 0 to `tasks` - 1, each once, in any order and on any worker;
  // returns when all are done. What a task throws is thrown here, once the
  // others are done.
  void Run(size_t tasks, const Work& work);

 private:
  void Serve(size_t worker);
  // Takes tasks until none is left; `lock` is held on entry and on return.
  void TakeTasks(size_t worker, std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;                 // guards everything below
  std::condition_variable started_;  // the threads wait here for a step
  std::condition_variable ended_;    // the calling thread waits here
  bool closing_ = false;
  uint64_t step_ = 0;
  const Work* work_ = nullptr;
  size_t tasks_ = 0;
  size_t next_ = 0;
  size_t running_ = 0;
  std::exception_ptr thrown_;
  bool threads_ = false;
  WorkerPool pool_;  // last: its threads end before the rest goes
};

}  // namespace hankaku
