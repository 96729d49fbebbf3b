#include "engine/ready_queue.h"

namespace hankaku {

void MarkChainsThatDecideTheEnd(const std::vector<EntryList*>& folders, size_t threads) {
  // Parents come after their folders in serial renaming order.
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
  // subfolders come last): those are started first, longest first.
  uint64_t before = 0;
  for (EntryList* list : folders) {
    const uint64_t from_here = entries - before;
    before += list->count;
    list->decides_end = list->chain * threads >= from_here;
  }
}

void ReadyQueue::Push(EntryList& list) {
  if (list.in_ready_queue) return;
  ready_.push(Ready{list.decides_end ? list.chain : 0, list.order, &list});
  list.in_ready_queue = true;
}

EntryList* ReadyQueue::Take() {
  while (!ready_.empty()) {
    EntryList* list = ready_.top().list;
    ready_.pop();
    list->in_ready_queue = false;
    // One taken out of turn since it was queued may be running, or done.
    if (list->task == FolderTask::kQueued) return list;
  }
  return nullptr;
}

}  // namespace hankaku
