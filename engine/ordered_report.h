// Reports a run in serial order, whichever threads did its work: the scan's
// skipped items and unreadable folders depth first, then each rename's
// outcome in renaming order, each folder's contents before the folder. Runs
// on the calling thread, the only one that talks to the reporter; walks the
// tree with a stack of its own.
#pragma once

#include <string>
#include <vector>

#include "engine/entry_list.h"
#include "engine/path_builder.h"
#include "engine/reporter.h"
#include "engine/run_conversion.h"
#include "engine/scheduler.h"

namespace hankaku {

class OrderedReport {
 public:
  OrderedReport(Reporter& reporter, Scheduler& scheduler, const PathSyntax& syntax);

  // Numbers the folders of the tree at `root` in serial renaming order, as
  // far as the scan has listed them; called while it goes on, so that the
  // numbering is mostly done by its end.
  void FollowScan(EntryList& root) { NumberFolders(root, /*listed_only=*/true); }

  // Once the scan has ended: numbers the rest of the folders and reports
  // what the scan left out. Returns every list that has entries, in serial
  // renaming order, when threads are to rename them.
  std::vector<EntryList*> ReportScan(EntryList& root);

  // Reports every outcome of the rename pass as it becomes known. Once the
  // run is stopping, reports the renames made and waits for no more.
  void ReportRenames(EntryList& root);

  const RunTally& tally() const { return tally_; }
  // Whether the rename pass stopped before every entry had its outcome.
  bool cut_short() const { return draining_; }

 private:
  struct Frame {
    EntryList* list;
    ListNode* node;         // the entry at hand
    size_t length;          // of the folder's path
    size_t name_pos;        // where its entries' names go in the path buffers
    bool entered;           // whether its contents have been reported
    uint32_t folders_left;  // for the numbering, which visits folders alone
    uint32_t index;         // of the entry at hand, in list order
  };

  // A folder the scan could not list or left names out of, with its path:
  // told once the whole tree is read, after the walk that found it.
  struct Untold {
    const EntryList* list;
    std::u16string folder;
    bool unreadable;
  };

  // Walks on from where it stopped; with `listed_only`, stops at the first
  // folder the scan has not listed yet.
  void NumberFolders(EntryList& root, bool listed_only);
  // Notes what the scan left out of the folder of the frame just entered.
  void NoteUntold(const Frame& frame, bool is_root);
  // The stack's first frame, for the folder `root` holds.
  Frame RootFrame(EntryList& root);
  // Writes `entry`'s name into both path buffers at the frame's place and
  // returns the frame for its contents.
  Frame Enter(const Frame& frame, Entry& entry);
  // The path the frame's entry was to be renamed to, with the frame's
  // folder text.
  const char16_t* NewPath(const Frame& frame);
  Outcome Wait(EntryList& list, Entry& entry);
  void Report(const EntryList& list, Entry& entry, Outcome outcome, const char16_t* new_path);

  Reporter& reporter_;
  Scheduler& scheduler_;
  PathBuilder path_;
  PathBuilder new_path_;
  std::vector<Frame> stack_;
  // The numbering's own state, from the scan to its report.
  bool numbering_started_ = false;
  uint32_t order_ = 0;
  std::vector<EntryList*> folders_;
  std::vector<Untold> untold_;
  RunTally tally_;
  bool draining_ = false;
};

}  // namespace hankaku
