#include "engine/scheduler.h"

#include <chrono>
#include <new>
#include <system_error>

#include "engine/folder_work.h"
#include "engine/try_then_lock.h"
#include "engine/worker_team.h"

namespace hankaku {
namespace {

// Renames a thread makes before it lets others at the queue and the caller
// at the outcomes: a folder of a hundred thousand items is reported as it
// goes, not at its end.
constexpr uint32_t kSliceRenames = 32;
// Alone, each rename is reported before the next is made, as the dialog
// shows them.
constexpr uint32_t kSerialSliceRenames = 1;

// Threads held back by the lag limit get going again after this many more
// reports, well before the caller runs out of outcomes to report.
constexpr uint64_t kResumeEvery = Scheduler::kLagLimit / 4;

// How often a waiting caller gets control back to show progress.
constexpr auto kTick = std::chrono::milliseconds(100);
// While the threads scan, the caller numbers the folders they have listed
// this often, so that little of it is left when the scan ends. Every
// millisecond, the scan took longer by nearly as much as the numbering
// saved, most likely from reading records the threads were still writing.
constexpr auto kFollowTick = std::chrono::milliseconds(4);

}  // namespace

Scheduler::Scheduler(FileSystem& fs, RunControl& control, unsigned jobs)
    : control_(control), cpus_to_spare_(control.options().cpus_to_spare) {
  // As many threads as asked for, or as the file system can serve (a low
  // descriptor limit leaves fewer), or none.
  file_systems_ = WorkerFileSystems(fs, jobs);
  if (file_systems_.empty()) {
    workers_.push_back(std::make_unique<FolderWorker>(fs, control_));
    return;
  }
  for (const auto& own : file_systems_) {
    workers_.push_back(std::make_unique<FolderWorker>(*own, control_));
  }
  try {
    for (const auto& worker : workers_) {
      threads_.emplace_back([this, &worker] { Work(*worker); });
    }
  } catch (const std::system_error&) {
    // Fewer threads than asked for still do the whole job, and without any
    // the calling thread does.
    if (threads_.empty()) {
      workers_.clear();
      file_systems_.clear();
      workers_.push_back(std::make_unique<FolderWorker>(fs, control_));
    }
  }
}

Scheduler::~Scheduler() { Halt(); }

void Scheduler::Halt() {
  {
    std::lock_guard lock(mutex_);
    HaltLocked();
  }
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

void Scheduler::HaltLocked() {
  halted_ = true;
  work_.notify_all();
  writer_.notify_all();
}

uint64_t Scheduler::scanned() const {
  uint64_t total = 0;
  for (const auto& worker : workers_) total += worker->scanned();
  return total;
}

uint64_t Scheduler::rename_steps() const {
  uint64_t total = 0;
  for (const auto& worker : workers_) total += worker->rename_steps();
  return total;
}

void Scheduler::ScanTree(EntryList& root, const std::function<void()>& tick) {
  if (!threaded()) {
    // Depth first, the stack on the heap: the first subfolder is listed
    // next, then its own subfolders, as the reports go.
    FolderWorker& worker = *workers_.front();
    std::vector<EntryList*> stack{&root};
    std::vector<EntryList*> subfolders;
    // A stop asked for during the scan ends it: a part of the tree is not
    // renamed.
    while (!stack.empty() && !control_.stopping()) {
      EntryList* list = stack.back();
      stack.pop_back();
      subfolders.clear();
      ScanFolder(*list, worker, subfolders);
      stack.insert(stack.end(), subfolders.rbegin(), subfolders.rend());
      tick();
    }
    return;
  }
  std::unique_lock lock(mutex_);
  phase_ = Phase::kScan;
  to_scan_.push_back(&root);
  work_.notify_all();
  while (!halted_ && (scanning_ > 0 || (!to_scan_.empty() && !control_.stopping()))) {
    writer_.wait_for(lock, kFollowTick);
    lock.unlock();
    tick();
    lock.lock();
  }
  phase_ = Phase::kIdle;
}

void Scheduler::StartRenames(const std::vector<EntryList*>& folders) {
  if (!threaded()) return;
  std::lock_guard lock(mutex_);
  phase_ = Phase::kRename;
  // A folder's chain is its entries and those of every folder above it,
  // which wait for it; parents come after their folders in serial renaming
  // order.
  uint64_t entries = 0;
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    EntryList& list = **it;
    list.chain = list.count + (list.parent != nullptr ? list.parent->chain : 0);
    entries += list.count;
  }
  // Taken in serial order, a folder starts about when the threads are done
  // with the entries before it, and the run can end no sooner than its
  // chain after that. A chain longer than the threads' share of the entries
  // from the folder on would end the run late (a folder of a fifth of the
  // tree, renamed one item after another; a wide folder near the top, whose
  // subfolders come last): those are started first, longest first. The rest
  // go in serial order, so that the report keeps up with the threads.
  uint64_t before = 0;
  for (EntryList* list : folders) {
    const uint64_t from_here = entries - before;
    before += list->count;
    if (list->chain * threads_.size() < from_here) list->chain = 0;
  }
  for (EntryList* list : folders) Queue(*list);
  work_.notify_all();
}

Outcome Scheduler::Await(EntryList& list, Entry& entry) {
  Outcome outcome = ReadOutcome(entry);
  if (outcome != Outcome::kPending) return outcome;
  if (!threaded()) {
    // Everything beneath the entry is renamed, so its list can go on.
    FolderWorker& worker = *workers_.front();
    for (;;) {
      const SliceEnd end = RenameEntries(list, worker, kSerialSliceRenames);
      outcome = ReadOutcome(entry);
      if (outcome != Outcome::kPending || end != SliceEnd::kYield) break;
    }
    return outcome;
  }
  std::unique_lock lock(mutex_);
  wanted_ = &list;
  if (list.task == kQueued) work_.notify_all();
  outcome = ReadOutcome(entry);
  if (outcome == Outcome::kPending && !halted_ && !control_.stopping()) {
    writer_.wait_for(lock, kTick);
    outcome = ReadOutcome(entry);
  }
  wanted_ = nullptr;
  return outcome;
}

void Scheduler::Reported(const EntryList& list) {
  if (list.chain != 0) return;
  const uint64_t reported = reported_.fetch_add(1, std::memory_order_relaxed) + 1;
  if (reported % kResumeEvery == 0 && throttled_.load(std::memory_order_relaxed)) {
    std::lock_guard lock(mutex_);
    throttled_.store(false, std::memory_order_relaxed);
    work_.notify_all();
  }
}

void Scheduler::Work(FolderWorker& worker) {
  std::unique_lock lock(mutex_);
  while (!halted_) {
    const bool worked = phase_ == Phase::kScan     ? ScanOne(worker, lock)
                        : phase_ == Phase::kRename ? RenameSlice(worker, lock)
                                                   : false;
    if (!worked && !halted_) work_.wait(lock);
  }
}

bool Scheduler::ScanOne(FolderWorker& worker, std::unique_lock<std::mutex>& lock) {
  if (to_scan_.empty() || control_.stopping()) return false;
  EntryList* list = to_scan_.back();
  to_scan_.pop_back();
  ++scanning_;
  lock.unlock();
  std::vector<EntryList*> subfolders;
  bool out_of_memory = false;
  try {
    ScanFolder(*list, worker, subfolders);
  } catch (const std::bad_alloc&) {
    out_of_memory = true;
  }
  TryThenLock(lock, cpus_to_spare_);
  --scanning_;
  try {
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
  return true;
}

bool Scheduler::RenameSlice(FolderWorker& worker, std::unique_lock<std::mutex>& lock) {
  EntryList* list = TakeReady();
  if (list == nullptr) return false;
  while (list != nullptr) {
    list->task = kRunning;
    uint64_t steps_before = worker.rename_steps();
    lock.unlock();
    SliceEnd end;
    for (;;) {
      try {
        end = RenameEntries(*list, worker, kSliceRenames);
      } catch (const std::bad_alloc&) {  // the journal's batch
        control_.OutOfMemory();
        end = SliceEnd::kStopped;
      }
      TryThenLock(lock, cpus_to_spare_);
      if (list->chain == 0) renames_made_ += worker.rename_steps() - steps_before;
      steps_before = worker.rename_steps();
      // The caller waits for one folder's outcomes at a time.
      if (list == wanted_) writer_.notify_all();
      // A wide folder stays with its thread while the caller keeps up, and
      // always when its chain is one of those that decide the run's end: its
      // renames are one after another anyway.
      if (end != SliceEnd::kYield || (LaggingWriter() && list->chain == 0) || halted_) break;
      lock.unlock();
    }
    // A folder that this one's end lets go on is taken by the same thread,
    // whose open folders lead to it, and which shortens the run's longest
    // chain: parents wait for their last folder.
    EntryList* next = Finish(*list, end);
    list =
        next != nullptr && !LaggingWriter() && !halted_ && next->task == kQueued ? next : nullptr;
  }
  return true;
}

bool Scheduler::LaggingWriter() const {
  return renames_made_ - reported_.load(std::memory_order_relaxed) >= kLagLimit;
}

EntryList* Scheduler::TakeReady() {
  if (LaggingWriter()) {
    // The folder the caller waits for is always ready (everything before
    // it in serial order is reported), so this never stalls the run.
    throttled_.store(true, std::memory_order_relaxed);
    return wanted_ != nullptr && wanted_->task == kQueued ? wanted_ : nullptr;
  }
  while (!ready_.empty()) {
    EntryList* list = ready_.top().list;
    ready_.pop();
    // A folder taken out of turn for the caller leaves its place behind.
    if (list->task == kQueued) return list;
  }
  return nullptr;
}

EntryList* Scheduler::Finish(EntryList& list, SliceEnd end) {
  switch (end) {
    case SliceEnd::kDone: {
      list.task = kFinished;
      EntryList* parent = list.parent;
      if (parent != nullptr && parent->task == kWaiting &&
          parent->rename_at->entry->children == &list) {
        Queue(*parent);
        return parent;
      }
      break;
    }
    case SliceEnd::kBlocked:
      // The folder it waits for may have finished since it looked.
      if (list.rename_at->entry->children->AllRenamed()) {
        Queue(list);
      } else {
        list.task = kWaiting;
      }
      break;
    case SliceEnd::kYield:
      Queue(list);
      break;
    case SliceEnd::kStopped:
      list.task = kIdle;
      HaltLocked();
      break;
  }
  return nullptr;
}

void Scheduler::Queue(EntryList& list) {
  try {
    ready_.push(Ready{list.chain, list.order, &list});
  } catch (const std::bad_alloc&) {
    control_.OutOfMemory();
    HaltLocked();
    return;
  }
  list.task = kQueued;
  work_.notify_one();
}

}  // namespace hankaku
