// Decides which folder is worked on when: by worker threads, each with a
// file system of its own, while the calling thread reports, or, with one
// worker, by the calling thread itself between its reports. Both go through
// the same code; the work itself is ScanFolder and RenameEntries, and the
// reports are the caller's, who takes the outcomes in serial renaming order.
// The policies it follows are each in one place: the ready queue's order
// (ReadyQueue), the report's lag bound (ReportLag), the caller's wanted
// folder taken out of turn (TakeReady), a parent handed to the thread
// that finished its last folder (HandOn), and how many threads there are
// (the options' ThreadSizing, which Measured asks).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/entry_list.h"
#include "engine/file_system.h"
#include "engine/folder_worker.h"
#include "engine/ready_queue.h"
#include "engine/rename_pass.h"
#include "engine/report_lag.h"
#include "engine/run_control.h"
#include "engine/scan.h"
#include "engine/thread_sizing.h"
#include "engine/worker_pool.h"

namespace hankaku {

class Scheduler {
 public:
  static constexpr uint64_t kLagLimit = ReportLag::kLimit;

  // `jobs` threads work on folders; with 1, or a file system that cannot
  // give one to each thread, the calling thread does all the work. With a
  // ThreadSizing in the options, more threads join while the work goes on,
  // as it says, up to its most.
  Scheduler(FileSystem& fs, RunControl& control, unsigned jobs);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Whether threads work while the caller reports.
  bool threaded() const { return !caller_works_; }
  // How many threads work, or 1 when the caller works alone.
  size_t workers() const { return worker_count_.load(std::memory_order_acquire); }
  // For the records of the chosen folder's own list.
  Arena& arena() { return workers_[0]->arena(); }

  // Lists every folder of the tree beneath `root`, depth first, each
  // folder's subfolders in order, as the reports will go (threads take up
  // folders as they come). Calls `tick` from the calling thread after each
  // folder it lists, and every few milliseconds while threads do.
  void ScanTree(EntryList& root, const std::function<void()>& tick);

  // Lets the renames begin; `folders` are every non-empty list, in serial
  // renaming order, which is the order their `order` numbers give.
  void StartRenames(const std::vector<EntryList*>& folders);

  // The outcome of `entry` of `list`, once it has one. The caller asks in
  // serial renaming order, so the entry is always the next one of its list
  // and everything beneath it is renamed. kPending when the run is stopping,
  // or, with threads, after a while without it, so that the caller can show
  // progress and ask again.
  Outcome Await(EntryList& list, Entry& entry);
  // The caller has reported one more outcome of a rename, of `list`.
  void Reported(const EntryList& list);

  const RunControl& control() const { return control_; }
  // Whether the work has ended early: see RunControl::stopping.
  bool stopping() const { return control_.stopping(); }
  // Ends the work: once this returns, no thread touches the tree.
  void Halt();

  // All workers' counts.
  uint64_t scanned() const;
  uint64_t rename_steps() const;

 private:
  enum class Phase { kIdle, kScan, kRename };

  // When a task began, where the sizing measures tasks.
  struct TaskClock {
    std::chrono::steady_clock::time_point wall;
    std::chrono::nanoseconds cpu;
  };

  // A thread's life: the phases' work as it comes, until the halt.
  void Work(FolderWorker& worker);
  // One folder listed; false when none is to be listed now.
  bool ScanOne(FolderWorker& worker, std::unique_lock<std::mutex>& lock);
  // Slices of renames in a folder and those handed on from it; false when
  // no folder is to be taken now.
  bool RenameSlices(FolderWorker& worker, std::unique_lock<std::mutex>& lock);
  EntryList* TakeReady();
  // Whether the workers take up only the folder the caller waits for: when
  // the report lags by the bound, and always when the caller is the one
  // worker, which reports each rename before it makes the next.
  bool HoldingBack() const { return caller_works_ || lag_.Lagging(); }
  // Moves the list on from a slice that ended with `end`; returns its
  // parent when the list's end makes it ready.
  EntryList* Finish(EntryList& list, SliceEnd end);
  // `next` when the thread that made it ready goes on with it, else null.
  EntryList* HandOn(EntryList* next) const;
  void Queue(EntryList& list);
  void HaltLocked();
  // The time a task takes, from its start to `end`, measured on its thread
  // before it takes the lock again, so that waiting for the lock is not
  // counted as the task's. Once the workers have done about a task each
  // since the sizing was last asked, it is asked again.
  TaskClock Now() const;
  void Measured(const TaskClock& start, const TaskClock& end);
  // Starts up to `count` more threads.
  void Grow(size_t count);
  void ServeOn(size_t worker) { Work(*workers_[worker]); }

  RunControl& control_;
  const bool cpus_to_spare_;          // see RunOptions
  const ThreadSizing* const sizing_;  // see RunOptions
  WorkerPool pool_;
  // One for each of the pool's most workers, made as the workers join; each
  // used only by its worker's thread, but for the counters, which others
  // read, of the first `worker_count_`.
  std::unique_ptr<std::unique_ptr<FolderWorker>[]> workers_;
  std::atomic<size_t> worker_count_ = 0;
  // Set once, before the first phase: whether the calling thread is the one
  // worker, and the renames a worker makes in a folder before it looks up.
  bool caller_works_ = true;
  uint32_t slice_renames_;

  std::mutex mutex_;                // guards everything below, but lag_'s atomics
  std::condition_variable work_;    // the threads wait here for work
  std::condition_variable writer_;  // the calling thread waits here
  Phase phase_ = Phase::kIdle;
  bool halted_ = false;
  std::vector<EntryList*> to_scan_;  // taken from the back: depth first
  size_t scanning_ = 0;
  ReadyQueue ready_;
  EntryList* wanted_ = nullptr;  // whose outcome the caller waits for
  ReportLag lag_;
  unsigned idle_ = 0;  // threads waiting for work
  size_t queued_ = 0;  // lists in the ready queue that are still ready
  // Whether tasks are measured for the sizing: while it may add threads.
  bool measuring_ = false;
  WorkSample sample_;  // the tasks measured since the sizing was last asked
  size_t sampled_tasks_ = 0;
};

}  // namespace hankaku
