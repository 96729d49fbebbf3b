// Decides which folder is worked on when, on the calling thread alone or on
// worker threads each with a file system of its own. The work itself is
// ScanFolder and RenameEntries; the reports are the caller's, who takes the
// outcomes in serial renaming order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <queue>
#include <thread>
#include <utility>
#include <vector>

#include "engine/entry_list.h"
#include "engine/file_system.h"
#include "engine/folder_work.h"
#include "engine/folder_worker.h"

namespace hankaku {

class Scheduler {
 public:
  // Renames made but not yet reported beyond which no thread takes up a
  // folder but the one the caller waits for. It bounds how far the printed
  // record of the run lags behind the disk (the journal lags behind nothing):
  // a kill -9 loses at most this many lines more than a serial run would,
  // plus a slice for each thread, and the renames of the folders whose
  // chains would otherwise end the run late, which are made as soon as they
  // can be and not counted here: the run cannot end before them. The
  // outcomes wait in the tree, not in buffers, so the bound costs no memory.
  // It is as wide as it is because the caller often waits for a wide folder
  // renamed one item after another: within a narrower bound the other
  // threads stood idle until it was done (on an ext4 disk, a third of the
  // run of a tree whose widest folder sits near the top).
  static constexpr uint64_t kLagLimit = 65536;

  // `jobs` threads work on folders; with 1, or a file system that cannot
  // give one to each thread, the calling thread does all the work.
  Scheduler(FileSystem& fs, RunControl& control, unsigned jobs);
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  bool threaded() const { return !threads_.empty(); }
  // For the records of the chosen folder's own list.
  Arena& arena() { return workers_.front()->arena(); }

  // Lists every folder of the tree beneath `root`. Alone, it goes depth
  // first, each folder's subfolders in order, as the reports will. Calls
  // `tick` from the calling thread after each folder alone, and every few
  // milliseconds while threads scan.
  void ScanTree(EntryList& root, const std::function<void()>& tick);

  // Lets the threads rename; `folders` are every non-empty list, in serial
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

  // Whether the work has ended early: see RunControl::stopping.
  bool stopping() const { return control_.stopping(); }
  // Ends the work: once this returns, no thread touches the tree.
  void Halt();

  // All threads' counts.
  uint64_t scanned() const;
  uint64_t rename_steps() const;

 private:
  enum Task : uint8_t { kIdle, kQueued, kRunning, kWaiting, kFinished };
  enum class Phase { kIdle, kScan, kRename };
  // Ready folders whose chains would end the run late come first, longest
  // first, so that none is started late and left to run alone at the end;
  // the others in serial renaming order.
  struct Ready {
    uint64_t chain;
    uint32_t order;
    EntryList* list;

    bool operator<(const Ready& other) const {
      return chain != other.chain ? chain < other.chain : order > other.order;
    }
  };

  void Work(FolderWorker& worker);
  bool ScanOne(FolderWorker& worker, std::unique_lock<std::mutex>& lock);
  bool RenameSlice(FolderWorker& worker, std::unique_lock<std::mutex>& lock);
  EntryList* TakeReady();
  // Returns the parent when the list's end makes it ready.
  EntryList* Finish(EntryList& list, SliceEnd end);
  void Queue(EntryList& list);
  void HaltLocked();
  bool LaggingWriter() const;

  RunControl& control_;
  const bool cpus_to_spare_;  // see RunOptions
  std::vector<std::unique_ptr<FileSystem>> file_systems_;
  std::vector<std::unique_ptr<FolderWorker>> workers_;
  std::vector<std::thread> threads_;

  std::mutex mutex_;
  std::condition_variable work_;    // the threads wait here for work
  std::condition_variable writer_;  // the calling thread waits here
  Phase phase_ = Phase::kIdle;
  bool halted_ = false;
  std::vector<EntryList*> to_scan_;  // taken from the back: depth first
  size_t scanning_ = 0;
  std::priority_queue<Ready> ready_;
  EntryList* wanted_ = nullptr;  // whose outcome the caller waits for
  uint64_t renames_made_ = 0;
  std::atomic<uint64_t> reported_ = 0;
  std::atomic<bool> throttled_ = false;
};

}  // namespace hankaku
