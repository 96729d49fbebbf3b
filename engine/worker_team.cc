/*
 * Shares out the numbered tasks of one step at a time between the calling thread and the pool's
 * threads. Run publishes a step under the mutex, and workers claim task numbers from one counter
 * under it but do the work unlocked. Run returns once no task is running.
 */
#include "engine/worker_team.h"

#include <utility>

namespace hankaku {

WorkerTeam::WorkerTeam(FileSystem& fs, unsigned jobs) : pool_(fs, jobs) {
  // The calling thread is the first worker.
  threads_ = pool_.Start(1, [this](size_t worker) { Serve(worker); }) > 0;
}

WorkerTeam::~WorkerTeam() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  started_.notify_all();
  pool_.Join();
}

void WorkerTeam::Run(size_t tasks, const Work& work) {
  std::unique_lock lock(mutex_);
  work_ = &work;
  tasks_ = tasks;
  next_ = 0;
  thrown_ = nullptr;
  ++step_;
  if (threads_ && tasks > 1) started_.notify_all();
  TakeTasks(0, lock);
  // Every task is claimed by now, so none running means all are done.
  ended_.wait(lock, [this] { return running_ == 0; });
  work_ = nullptr;
  if (thrown_ != nullptr) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void WorkerTeam::Serve(size_t worker) {
  std::unique_lock lock(mutex_);
  uint64_t seen = 0;
  for (;;) {
    // A thread that wakes after a step's last task is claimed takes none and waits again.
    started_.wait(lock, [&] { return closing_ || step_ != seen; });
    if (closing_) return;
    seen = step_;
    TakeTasks(worker, lock);
    if (running_ == 0) ended_.notify_one();
  }
}

void WorkerTeam::TakeTasks(size_t worker, std::unique_lock<std::mutex>& lock) {
  while (next_ < tasks_) {
    const size_t task = next_++;
    ++running_;
    lock.unlock();
    try {
      (*work_)(task, worker);
    } catch (...) {
      lock.lock();
      // Nothing more is started; the first error is the one told.
      if (thrown_ == nullptr) thrown_ = std::current_exception();
      next_ = tasks_;
      --running_;
      continue;
    }
    lock.lock();
    --running_;
  }
}

}  // namespace hankaku
