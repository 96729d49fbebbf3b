// Faults in the pages of a shared file mapping ahead of the stores into it,
// on a thread of its own. The first store to a page of a file costs a fault
// (the page is read in as zeros and its blocks are marked written), and a
// journal's records are copied under the lock that
// orders them, so a fault there held up every thread with a batch to
// write. Made ahead, the page is there when the record comes. The pages the
// stores have left behind are dropped from the mapping on the same thread,
// so that a long journal does not stay in the process's memory: the file
// keeps them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace hankaku {

class PagesAhead {
 public:
  // Starts the thread; where none can be had, or the system cannot fault
  // pages in on request, the stores fault them in as they come.
  PagesAhead();
  ~PagesAhead() { Stop(); }
  PagesAhead(const PagesAhead&) = delete;
  PagesAhead& operator=(const PagesAhead&) = delete;

  // The mapping to fault pages of, from the page-aligned offset `from` on.
  // Returns once the thread has left the mapping before, which may then go.
  void Moved(char* map, size_t from);
  // Asks for the pages below the page-aligned offset `until` of the file,
  // which must lie within it, and tells that no store will come below the
  // page-aligned offset `left` again. Wakes the thread only when it waits.
  void Want(size_t until, size_t left);
  // Ends the thread; the mapping may go once this returns.
  void Stop();

 private:
  static constexpr size_t kStretch = 64 << 10;  // a multiple of every page size
  void Run();

  std::mutex mutex_;  // guards what follows; never held while faulting
  std::condition_variable wake_, left_mapping_;
  char* map_ = nullptr;
  size_t made_ = 0;     // the pages of map_ below here are faulted in
  size_t wanted_ = 0;   // the pages below here are asked for
  size_t dropped_ = 0;  // the pages of map_ below here are out of it
  size_t left_ = 0;     // no store comes below here again
  bool faults_ = true;  // false once the system refuses to fault pages in
  bool in_mapping_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace hankaku
