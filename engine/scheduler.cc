#include "engine/scheduler.h"

#include <chrono>
#include <new>

#include "engine/try_then_lock.h"

namespace hankaku {
namespace {

// Renames a thread makes before it lets others at the queue and the caller
// at the outcomes: a folder of a hundred thousand items is reported as it
// goes, not at its end.
constexpr uint32_t kSliceRenames = 32;
// Alone, the caller reports each rename before it makes the next, as the
// dialog shows them.
constexpr uint32_t kCallerSliceRenames = 1;

// How often a waiting caller gets control back to show progress.
constexpr auto kTick = std::chrono::milliseconds(100);
// While the threads scan, the caller numbers the folders they have listed
// this often, so that little of it is left when the scan ends. Much more
// often, the scan slows by about what the numbering saves, most likely from
// reading records the threads are still writing.
constexpr auto kFollowTick = std::chrono::milliseconds(4);

}  // namespace

Scheduler::Scheduler(FileSystem& fs, RunControl& control, unsigned jobs)
    : control_(control),
      cpus_to_spare_(control.options().cpus_to_spare),
      sizing_(control.options().thread_sizing),
      pool_(fs, jobs, sizing_ != nullptr ? sizing_->most() : 0),
      workers_(std::make_unique<std::unique_ptr<FolderWorker>[]>(pool_.most())) {
  for (size_t i = 0; i < pool_.workers(); ++i) {
    workers_[i] = std::make_unique<FolderWorker>(pool_.fs(i), control_);
  }
  size_t count = 1;
  if (pool_.workers() > 1) {
    count = pool_.Start(0, [this](size_t worker) { ServeOn(worker); });
    caller_works_ = count == 0;
    // Fewer threads than asked for still do the whole job, and without any
    // the calling thread does, on the file system it was given.
    for (size_t i = count; i < pool_.most(); ++i) workers_[i].reset();
    if (caller_works_) {
      workers_[0] = std::make_unique<FolderWorker>(pool_.fs(0), control_);
      count = 1;
    }
  }
  worker_count_.store(count, std::memory_order_release);
  measuring_ = sizing_ != nullptr && !caller_works_ && count < pool_.most();
  slice_renames_ = caller_works_ ? kCallerSliceRenames : kSliceRenames;
}

Scheduler::~Scheduler() { Halt(); }

void Scheduler::Halt() {
  {
    std::lock_guard lock(mutex_);
    HaltLocked();
  }
  pool_.Join();
}

void Scheduler::HaltLocked() {
  halted_ = true;
  work_.notify_all();
  writer_.notify_all();
}

uint64_t Scheduler::scanned() const {
  uint64_t total = 0;
  for (size_t i = 0; i < workers(); ++i) total += workers_[i]->scanned();
  return total;
}

uint64_t Scheduler::rename_steps() const {
  uint64_t total = 0;
  for (size_t i = 0; i < workers(); ++i) total += workers_[i]->rename_steps();
  return total;
}

void Scheduler::ScanTree(EntryList& root, const std::function<void()>& tick) {
  std::unique_lock lock(mutex_);
  phase_ = Phase::kScan;
  to_scan_.push_back(&root);
  work_.notify_all();
  // A stop asked for during the scan ends it: a part of the tree is not
  // renamed.
  while (!halted_ && (scanning_ > 0 || (!to_scan_.empty() && !control_.stopping()))) {
    if (caller_works_) {
      ScanOne(*workers_[0], lock);
    } else {
      writer_.wait_for(lock, kFollowTick);
    }
    lock.unlock();
    tick();
    lock.lock();
  }
  phase_ = Phase::kIdle;
}

void Scheduler::StartRenames(const std::vector<EntryList*>& folders) {
  std::lock_guard lock(mutex_);
  phase_ = Phase::kRename;
  // Alone, the caller renames in serial order: no chain decides the end.
  MarkChainsThatDecideTheEnd(folders, caller_works_ ? 0 : workers());
  for (EntryList* list : folders) Queue(*list);
  work_.notify_all();
}

Outcome Scheduler::Await(EntryList& list, Entry& entry) {
  Outcome outcome = ReadOutcome(entry);
  if (outcome != Outcome::kPending) return outcome;
  std::unique_lock lock(mutex_);
  wanted_ = &list;
  if (caller_works_) {
    // Everything beneath the entry is renamed, so its list can go on.
    while ((outcome = ReadOutcome(entry)) == Outcome::kPending && !halted_ &&
           RenameSlices(*workers_[0], lock)) {
    }
  } else {
    if (list.task == FolderTask::kQueued) work_.notify_all();
    outcome = ReadOutcome(entry);
    if (outcome == Outcome::kPending && !halted_ && !control_.stopping()) {
      writer_.wait_for(lock, kTick);
      outcome = ReadOutcome(entry);
    }
  }
  wanted_ = nullptr;
  return outcome;
}

void Scheduler::Reported(const EntryList& list) {
  if (list.decides_end || !lag_.Reported()) return;
  std::lock_guard lock(mutex_);
  lag_.Resume();
  work_.notify_all();
}

void Scheduler::Work(FolderWorker& worker) {
  std::unique_lock lock(mutex_);
  while (!halted_) {
    const bool worked = phase_ == Phase::kScan     ? ScanOne(worker, lock)
                        : phase_ == Phase::kRename ? RenameSlices(worker, lock)
                                                   : false;
    if (!worked && !halted_) {
      ++idle_;
      work_.wait(lock);
      --idle_;
    }
  }
}

bool Scheduler::ScanOne(FolderWorker& worker, std::unique_lock<std::mutex>& lock) {
  if (to_scan_.empty() || control_.stopping()) return false;
  EntryList* list = to_scan_.back();
  to_scan_.pop_back();
  ++scanning_;
  const bool measure = measuring_;
  lock.unlock();
  const TaskClock start = measure ? Now() : TaskClock{};
  std::vector<EntryList*> subfolders;
  bool out_of_memory = false;
  try {
    ScanFolder(*list, worker, subfolders);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  const TaskClock end = measure ? Now() : TaskClock{};
  TryThenLock(lock, cpus_to_spare_);
  --scanning_;
  try {
    // The first subfolder is listed next, then its own subfolders.
    to_scan_.insert(to_scan_.end(), subfolders.rbegin(), subfolders.rend());
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  if (out_of_memory) {
    control_.OutOfMemory();
    HaltLocked();
    return true;
  }
  // This thread takes the first of the subfolders itself; the others are
  // for threads woken one each, not for all of them at every folder.
  for (size_t i = 1; i < subfolders.size(); ++i) work_.notify_one();
  if (scanning_ == 0 && to_scan_.empty()) writer_.notify_all();
  if (measure) Measured(start, end);
  return true;
}

bool Scheduler::RenameSlices(FolderWorker& worker, std::unique_lock<std::mutex>& lock) {
  EntryList* list = TakeReady();
  if (list == nullptr) return false;
  while (list != nullptr) {
    list->task = FolderTask::kRunning;
    --queued_;
    uint64_t steps_before = worker.rename_steps();
    bool measure = measuring_;
    lock.unlock();
    SliceEnd end;
    for (;;) {
      const TaskClock start = measure ? Now() : TaskClock{};
      try {
        end = RenameEntries(*list, worker, slice_renames_);
      } catch (const std::bad_alloc&) {  // the plan of new names, the journal's batch
        control_.OutOfMemory();
        end = SliceEnd::kStopped;
      }
      const TaskClock stop = measure ? Now() : TaskClock{};
      TryThenLock(lock, cpus_to_spare_);
      if (measure) Measured(start, stop);
      measure = measuring_;
      if (!list->decides_end) lag_.Made(worker.rename_steps() - steps_before);
      steps_before = worker.rename_steps();
      // The caller waits for one folder's outcomes at a time.
      if (list == wanted_) writer_.notify_all();
      // A wide folder stays with its thread while the caller keeps up, and
      // always when its chain is one of those that decide the run's end: its
      // renames are one after another anyway.
      if (end != SliceEnd::kYield || (HoldingBack() && !list->decides_end) || halted_) break;
      lock.unlock();
    }
    list = HandOn(Finish(*list, end));
  }
  return true;
}

EntryList* Scheduler::HandOn(EntryList* next) const {
  // A folder that a list's end lets go on is taken by the same thread,
  // whose open folders lead to it, and which shortens the run's longest
  // chain: parents wait for their last folder.
  if (next == nullptr || HoldingBack() || halted_ || next->task != FolderTask::kQueued) {
    return nullptr;
  }
  return next;
}

EntryList* Scheduler::TakeReady() {
  if (HoldingBack()) {
    // The folder the caller waits for is always ready (everything before
    // it in serial order is reported), so this never stalls the run: it is
    // taken out of turn, and keeps its place in the queue.
    lag_.HoldBack();
    return wanted_ != nullptr && wanted_->task == FolderTask::kQueued ? wanted_ : nullptr;
  }
  return ready_.Take();
}

// The states a folder goes through, under the lock:
//
//   kIdle --StartRenames--> kQueued --taken by a worker--> kRunning
//   kRunning --a slice made its renames (kYield)--> kQueued
//   kRunning --its next entry is a folder not all renamed (kBlocked)-->
//       kWaiting, or kQueued when that folder finished meanwhile
//   kWaiting --the folder it waits for finishes--> kQueued
//   kRunning --every entry has its outcome (kDone)--> kFinished
//   kRunning --the run stops (kStopped)--> kIdle
EntryList* Scheduler::Finish(EntryList& list, SliceEnd end) {
  switch (end) {
    case SliceEnd::kDone: {
      list.task = FolderTask::kFinished;
      EntryList* parent = list.parent;
      if (parent != nullptr && parent->task == FolderTask::kWaiting &&
          parent->rename_at->children == &list) {
        Queue(*parent);
        return parent;
      }
      break;
    }
    case SliceEnd::kBlocked:
      // The folder it waits for may have finished since it looked.
      if (list.rename_at->children->AllRenamed()) {
        Queue(list);
      } else {
        list.task = FolderTask::kWaiting;
      }
      break;
    case SliceEnd::kYield:
      Queue(list);
      break;
    case SliceEnd::kStopped:
      list.task = FolderTask::kIdle;
      HaltLocked();
      break;
  }
  return nullptr;
}

void Scheduler::Queue(EntryList& list) {
  try {
    ready_.Push(list);
  } catch (const std::bad_alloc&) {
    control_.OutOfMemory();
    HaltLocked();
    return;
  }
  if (list.task != FolderTask::kQueued) ++queued_;
  list.task = FolderTask::kQueued;
  work_.notify_one();
}

Scheduler::TaskClock Scheduler::Now() const {
  return {std::chrono::steady_clock::now(), sizing_->ThreadCpuTime()};
}

void Scheduler::Measured(const TaskClock& start, const TaskClock& end) {
  sample_.busy += end.wall - start.wall;
  sample_.cpu += end.cpu - start.cpu;
  const size_t count = workers();
  if (++sampled_tasks_ < count || !measuring_ || halted_) return;
  sample_.workers = static_cast<unsigned>(count);
  sample_.idle = idle_;
  sample_.queued = phase_ == Phase::kScan ? to_scan_.size() : queued_;
  const unsigned wanted = sizing_->Workers(sample_);
  sample_ = {};
  sampled_tasks_ = 0;
  if (wanted > count) Grow(wanted - count);
}

void Scheduler::Grow(size_t count) {
  const size_t first = workers();
  const size_t added = pool_.Add(count);
  try {
    for (size_t i = first; i < first + added; ++i) {
      workers_[i] = std::make_unique<FolderWorker>(pool_.fs(i), control_);
    }
  } catch (const std::bad_alloc&) {
    control_.OutOfMemory();
    HaltLocked();
    return;
  }
  const size_t started = pool_.Start(first, [this](size_t worker) { ServeOn(worker); });
  for (size_t i = first + started; i < first + added; ++i) workers_[i].reset();
  worker_count_.store(first + started, std::memory_order_release);
  // No more once the most are working, or the system gives no more.
  if (first + started >= pool_.most() || started < count) measuring_ = false;
}

}  // namespace hankaku
