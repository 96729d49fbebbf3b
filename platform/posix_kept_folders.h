// The folders a run keeps open from their listing until the renames in
// them are done, shared by a file system and its copies for threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/file_system.h"

namespace hankaku {

class PosixKeptFolders {
 public:
  // Room for `capacity` folders in all: a folder's place is never given to
  // another, so a released one cannot be mistaken for a later one.
  explicit PosixKeptFolders(size_t capacity);
  // Closes the folders still kept: those of a run that stopped early.
  ~PosixKeptFolders();
  PosixKeptFolders(const PosixKeptFolders&) = delete;
  PosixKeptFolders& operator=(const PosixKeptFolders&) = delete;

  // Keeps a descriptor of its own of the open folder `fd`; kNotKept when
  // the room is used up, no descriptor is left or as many are kept as the
  // file system was found to bear.
  KeptFolder Keep(int fd);
  // Keeps `fd` itself, which is this one's to close from now on: closed at
  // once where it cannot be kept.
  KeptFolder Adopt(int fd);
  void Release(KeptFolder kept);

  // One thread's presence in the kept folders: the one it works in, which
  // GiveBack leaves open. Each file system for a thread has its own. The
  // presence is on a cache line of its own, and written by its thread
  // alone: threads renaming in neighbouring folders, at every rename, write
  // nothing that another thread reads.
  class alignas(64) Worker {
   public:
    explicit Worker(PosixKeptFolders& kept);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // The descriptor of `kept` for the thread, which works in it until it
    // calls Leave, in one kept folder at a time: never given back meanwhile.
    // -1 where it was given back already, and the folder is reached by its
    // path.
    int Enter(KeptFolder kept);
    void Leave() { in_.store(kNotKept, std::memory_order_release); }

   private:
    friend class PosixKeptFolders;
    PosixKeptFolders& kept_;
    std::atomic<KeptFolder> in_ = kNotKept;
  };

  // Called when the process or the file system has no descriptor left to
  // open a folder with: a share's server may bear far fewer open folders
  // than the process may open (smbnetfs, 1,024 for all its clients
  // together). From now on an eighth fewer are kept than are kept now, and
  // those beyond that which no thread works in are closed, to be reached by
  // their paths. False when none could be closed. One thread gives back at
  // a time: a thread that found nothing left to close finds the folders
  // another closed meanwhile closed already, and GivenBack counted.
  bool GiveBack();
  // How many kept folders were given back so far: a thread whose open was
  // refused tries it again when this has grown since, as another thread's
  // give-back made the room it was looking for.
  uint64_t GivenBack() const { return given_back_.load(std::memory_order_acquire); }

 private:
  // Closes the folder at `place` unless a thread works in it; whether it did.
  // Under `give_back_`.
  bool GiveBackAt(KeptFolder place);
  // Whether a thread works in `place`. Under `give_back_`.
  bool WorkedIn(KeptFolder place) const;

  const size_t capacity_;
  std::unique_ptr<std::atomic<int>[]> fds_;
  std::atomic<size_t> used_ = 0;
  std::atomic<size_t> open_ = 0;
  std::atomic<size_t> bound_;
  // Held by the one thread that gives back, and to add or remove a worker.
  std::mutex give_back_;
  std::vector<const Worker*> workers_;  // guarded by give_back_
  std::atomic<uint64_t> given_back_ = 0;
};

}  // namespace hankaku
