// Reports a run in serial order, whichever threads did its work: what the
// scan left out, depth first, then each rename's outcome in renaming order,
// each folder's contents before the folder. Runs on the calling thread, the
// only one that talks to the reporter.
#pragma once

#include <vector>

#include "engine/entry_list.h"
#include "engine/path_builder.h"
#include "engine/reporter.h"
#include "engine/run_conversion.h"
#include "engine/scheduler.h"
#include "engine/serial_order.h"
#include "engine/tree_walk.h"

namespace hankaku {

class OrderedReport {
 public:
  OrderedReport(Reporter& reporter, Scheduler& scheduler, const PathSyntax& syntax);

  // Reports the folders the scan could not list and the names it left out,
  // once the whole tree is read.
  void ReportScan(const std::vector<SerialOrder::LeftOut>& left_out);

  // Reports every outcome of the rename pass as it becomes known. Once the
  // run is stopping, reports the renames made and waits for no more.
  void ReportRenames(EntryList& root);

  const RunTally& tally() const { return tally_; }
  // Whether the rename pass stopped before every entry had its outcome.
  bool cut_short() const { return draining_; }

 private:
  Outcome Wait(EntryList& list, Entry& entry);
  // The path the walk's entry at hand was to be renamed to.
  const char16_t* NewPath();
  void Report(const EntryList& list, Entry& entry, Outcome outcome, const char16_t* new_path);

  Reporter& reporter_;
  Scheduler& scheduler_;
  TreeWalk walk_;
  PathBuilder new_path_;
  RunTally tally_;
  bool draining_ = false;
};

}  // namespace hankaku
