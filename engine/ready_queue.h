// Which ready folder a thread takes next: the critical-chain priority, then
// the serial order. A folder's chain is its own entries and those of every
// folder above it, which wait for it; the chains that would end the run
// late if their folders waited their turn decide the run's end.
#pragma once

#include <cstdint>
#include <queue>
#include <vector>

#include "engine/entry_list.h"

namespace hankaku {

// Sets every list's chain, and marks those whose chains decide the run's
// end when `threads` rename at once (none when the caller renames alone).
// `folders` are every non-empty list in serial renaming order.
void MarkChainsThatDecideTheEnd(const std::vector<EntryList*>& folders, size_t threads);

class ReadyQueue {
 public:
  // Queues `list`, unless it is queued already: a folder taken out of turn
  // keeps its place, and takes it up again when it is ready once more.
  // Throws std::bad_alloc when memory runs out.
  void Push(EntryList& list);
  // The next folder that is still ready, or null when none is.
  EntryList* Take();

 private:
  // Chains that decide the run's end first, longest first, so that none is
  // started late and left to run alone at the end; the others in serial
  // renaming order, so that the report keeps up with the threads.
  struct Ready {
    uint64_t priority;  // the chain of one that decides the end, else 0
    uint32_t order;
    EntryList* list;

    bool operator<(const Ready& other) const {
      return priority != other.priority ? priority < other.priority : order > other.order;
    }
  };

  std::priority_queue<Ready> ready_;
};

}  // namespace hankaku
