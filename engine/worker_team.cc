/*
 * Runs the tasks of one step on several threads, the caller's included. Run publishes the step
 * under `mutex_` and raises `step_`; the calling thread and the woken ones then claim task numbers
 * from `next_` with the lock held and work with it released. Run returns once `running_` is back
 * to 0, so `work` need only outlive the call.
 */
#include "engine/worker_team.h"

#include <system_error>
#include <utility>

namespace hankaku {

std::vector<std::unique_ptr<FileSystem>> WorkerFileSystems(FileSystem& fs, unsigned jobs) {
  std::vector<std::unique_ptr<FileSystem>> file_systems;
  // As many as asked for, or as the file system can serve, or none.
  for (unsigned count = jobs; count > 1 && file_systems.empty(); --count) {
    for (unsigned i = 0; i < count; ++i) {
      std::unique_ptr<FileSystem> own = fs.ForWorker(count);
      if (own == nullptr) break;
      file_systems.push_back(std::move(own));
    }
    // A set cut short is dropped whole, since each member was made for a team of `count`: with 4
    // jobs and the third refused, 3 is tried next.
    if (file_systems.size() < count) file_systems.clear();
  }
  return file_systems;
}

WorkerTeam::WorkerTeam(FileSystem& fs, unsigned jobs) : owned_(WorkerFileSystems(fs, jobs)) {
  if (owned_.empty()) {
    file_systems_.push_back(&fs);
    return;
  }
  for (const auto& own : owned_) file_systems_.push_back(own.get());
  // The calling thread is the first worker.
  try {
    for (size_t worker = 1; worker < file_systems_.size(); ++worker) {
      threads_.emplace_back([this, worker] { Serve(worker); });
    }
  } catch (const std::system_error&) {
    // Fewer threads still do every task.
    file_systems_.resize(threads_.size() + 1);
  }
}

WorkerTeam::~WorkerTeam() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkerTeam::Run(size_t tasks, const Work& work) {
  std::unique_lock lock(mutex_);
  work_ = &work;
  tasks_ = tasks;
  next_ = 0;
  thrown_ = nullptr;
  ++step_;
  if (!threads_.empty() && tasks > 1) started_.notify_all();
  TakeTasks(0, lock);
  // No task is left to claim here, but other threads may still be busy with theirs.
  ended_.wait(lock, [this] { return running_ == 0; });
  work_ = nullptr;
  if (thrown_ != nullptr) std::rethrow_exception(std::exchange(thrown_, nullptr));
}

void WorkerTeam::Serve(size_t worker) {
  std::unique_lock lock(mutex_);
  uint64_t seen = 0;
  for (;;) {
    // Comparing steps catches one begun while this thread was not waiting; if it comes too late,
    // `next_` has reached `tasks_` and `work_` is not touched.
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
