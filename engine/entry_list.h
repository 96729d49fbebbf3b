// The in-memory folder tree of one conversion run. Each EntryList holds the
// entries of one folder that the renames need, its folders and its files to
// rename, folders first, each group in the order the folder listing gave
// them; a folder entry owns the EntryList of its contents.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/arena_name.h"
#include "engine/file_system.h"
#include "engine/fs_error.h"

namespace hankaku {

class Arena;
class EntryList;

// What the rename pass did with an entry.
enum class Outcome : uint8_t { kPending, kKept, kRenamed, kFailed };

struct Entry {
  Entry(ArenaName name, EntryList* children) : text(name), children(children) {}

  std::u16string_view name() const { return text.view(); }
  // Why the rename failed, for kFailed: set before the outcome is published.
  FsError error() const { return FsError(static_cast<FsError::Kind>(error_kind), error_code); }
  void set_error(FsError error) {
    error_kind = static_cast<uint8_t>(error.kind());
    error_code = error.system_code();
  }

  // Exactly as listed.
  ArenaName text;
  // The folder's contents; null for a file. A linked folder has an empty
  // list that is never filled.
  EntryList* children;
  // The entry after it in its folder's list.
  Entry* next = nullptr;
  // Written by the thread that renamed it and read by the one that reports
  // it: through PublishOutcome and ReadOutcome only, after the error.
  Outcome outcome = Outcome::kPending;
  // The error in the padding after `outcome`, its kind in a byte.
  uint8_t error_kind = FsError::kNone;
  int32_t error_code = 0;
};
// A tree holds one per folder and per file to rename: three pointers and
// what the rename did.
static_assert(sizeof(Entry) == 3 * sizeof(void*) + 8);
static_assert(FsError::kOther <= UINT8_MAX);

inline void PublishOutcome(Entry& entry, Outcome outcome) {
  std::atomic_ref<Outcome>(entry.outcome).store(outcome, std::memory_order_release);
}
inline Outcome ReadOutcome(Entry& entry) {
  return std::atomic_ref<Outcome>(entry.outcome).load(std::memory_order_acquire);
}

// Where a folder's renames stand. The scheduler moves a folder from state
// to state, as written down beside Scheduler::Finish.
enum class FolderTask : uint8_t { kIdle, kQueued, kRunning, kWaiting, kFinished };

// A name of the folder left out because its path would not fit.
struct SkippedName {
  ArenaName name;
  SkippedName* next;
};

// The new names of a run of a folder's entries, decided once and kept with
// the folder until they are reported: its renames may pause at a subfolder
// and go on later, on another thread, its journal batch names them, and its
// report shows them, none deciding them again. A folder's names are decided
// in parts, each as the renames reach it (all at once for a journal batch),
// and the report frees each part it has passed, so that a wide folder's
// names are not all held at once.
struct NamePlan {
  // Entries a part holds at most.
  static constexpr uint32_t kPartEntries = 256;

  bool Holds(uint32_t index) const { return index - first < count; }
  // The new name of the folder's entry number `index` in list order, which
  // the part holds; false when it keeps its name.
  bool NewName(uint32_t index, std::u16string_view& out) const {
    if (ends.empty()) return false;  // none of the part's entries is renamed
    const uint32_t at = index - first;
    const uint32_t start = at == 0 ? 0 : ends[at - 1];
    if (ends[at] == start) return false;  // a new name is never empty
    out = std::u16string_view(names).substr(start, ends[at] - start);
    return true;
  }

  uint32_t first = 0;          // the number of its first entry
  uint32_t count = 0;          // of its entries
  std::u16string names;        // the new names, one after another
  std::vector<uint32_t> ends;  // for each entry, where its new name ends
  // The part after, once it is decided: set before the outcome of any of
  // its entries is published.
  std::unique_ptr<NamePlan> next;
};

class EntryList {
 public:
  // `name` is the folder's name in its parent, or the whole folder text for
  // the chosen folder, copied into `arena`, which must outlive the list. A
  // ListFiller fills it.
  explicit EntryList(Arena& arena, EntryList* parent = nullptr, std::u16string_view name = {})
      : EntryList(parent, ArenaName::Copy(arena, name)) {}
  // The same with a name in the arena already: a folder's entry's.
  EntryList(EntryList* parent, ArenaName name);
  // Destroys the lists beneath it too, deepest first, without recursion.
  ~EntryList();
  // Leaves the lists beneath to the arenas their records came from: the
  // destructor then does not walk down to them. Only for a tree in which no
  // list owns heap memory any more, as once every folder of a run is
  // reported: plans go when it is reported.
  void LeaveListsToArena() { folders = 0; }
  EntryList(const EntryList&) = delete;
  EntryList& operator=(const EntryList&) = delete;

  // The entry named exactly `name` (unit for unit, case and width
  // significant), or null, found by walking the list: only filling a folder
  // looks names up often, with the ListFiller's index.
  Entry* Find(std::u16string_view name) const;

  // Whether every entry beneath and of this list has its outcome.
  bool AllRenamed() const { return count == 0 || renamed.load(std::memory_order_acquire); }

  // Why the folder could not be listed, set by the scan.
  FsError scan_error() const {
    return FsError(static_cast<FsError::Kind>(scan_error_kind), scan_error_code);
  }
  void set_scan_error(FsError error) {
    scan_error_kind = static_cast<uint8_t>(error.kind());
    scan_error_code = error.system_code();
  }

  // The fields are in an order that leaves little padding: a tree holds one
  // list per folder.

  // The first entry; the destructor's walk down the tree takes it as its
  // place in the list.
  Entry* head = nullptr;
  uint32_t count = 0;
  // Of them folders, which the scan puts first: a walk for the folders alone
  // stops after the last.
  uint32_t folders = 0;
  EntryList* parent;
  ArenaName name;

  // The fields above, and those filled by the scan below, are written only by
  // the thread that lists the folder, before `listed` publishes them.

  // Filled by the scan: the names left out, in the order they are reported,
  // and why the folder could not be listed (its kind in a byte below).
  SkippedName* skipped = nullptr;
  int32_t scan_error_code = 0;
  // The folder as the file system keeps it open for the renames in it;
  // released by the thread that holds the folder for its renames.
  KeptFolder kept = kNotKept;
  // How many folders lie above it. A folder's name takes at least two units
  // of a path with its separator, so no path that fits holds more folders
  // than this can count.
  const uint16_t depth;
  uint8_t scan_error_kind = FsError::kNone;
  // Set once the scan has filled the list, or found that it never will (a
  // linked folder's): from then on the caller may number it while the
  // threads go on scanning.
  std::atomic<bool> listed = false;

  // Whether a rename in it failed: set before that entry's outcome is
  // published.
  bool rename_failed = false;
  std::atomic<bool> renamed = false;
  // For the scheduler alone, under its lock: where the folder's work
  // stands, whether its chain decides the run's end (see
  // MarkChainsThatDecideTheEnd), whether the ready queue holds it, and
  // (`chain`, last) the length of its chain.
  FolderTask task = FolderTask::kIdle;
  bool decides_end = false;
  bool in_ready_queue = false;
  // The rename pass's place in the list, kept between the slices of work a
  // scheduler gives it, that entry's number, and whether the pass has
  // begun: only the thread that holds the folder (the scheduler's state
  // kRunning) reads or writes them.
  bool rename_started = false;
  uint32_t rename_index = 0;
  Entry* rename_at = nullptr;
  // The first part of the plan not yet passed by the report, which frees
  // each part it passes and the rest once the folder's last outcome is out
  // (unless it reads none of them: see RunControl::ReportReadsNewNames);
  // made by the thread that holds the folder for its first slice.
  std::unique_ptr<NamePlan> plan;
  // The part that holds the rename pass's place: for the thread that holds
  // the folder alone.
  NamePlan* planned = nullptr;

  // This folder's place in the serial renaming order: numbered by the
  // calling thread before the renames begin, read-only after.
  uint32_t order = 0;
  // The number of a journal batch written for this folder or one beneath
  // it, 0 for none yet: a batch names its folder from the nearest one. Set
  // by whichever thread writes a batch.
  std::atomic<uint32_t> journal_near = 0;
  uint64_t chain = 0;
};

// On a 64-bit build, thirteen words: seven pointers, the chain's length, and
// five of counts, numbers and flags.
static_assert(sizeof(void*) != 8 || sizeof(EntryList) == 13 * 8);

// An entry of `list` for `name`, in `arena` already, with its records from
// `arena`; a folder's gets its empty list.
Entry* NewEntry(Arena& arena, EntryList& list, ArenaName name, bool is_folder);

}  // namespace hankaku
