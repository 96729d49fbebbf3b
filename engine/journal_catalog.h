// The journals in a store: which run each belongs to, which is the newest
// on a folder, and how many are kept. Each journal is a file
// "run-NUMBER.journal", numbered in the order the runs started. An undo
// first claims it as "run-NUMBER.undoing" (still to take back, should the
// undo be stopped); once its run is taken back it is removed, or kept as
// "run-NUMBER.undone" when some items are gone for good. A damaged one is
// set aside as "run-NUMBER.damaged". Only the newest kKeptRuns journals of
// each folder, and kKeptJournals in all, are kept, and none of a folder
// gone for good.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/journal_reader.h"
#include "engine/journal_store.h"

namespace hankaku {

inline constexpr size_t kKeptRuns = 20;
inline constexpr size_t kKeptJournals = 200;

// Makes the journal of a new run, numbered after every journal in the store.
FsError CreateJournal(JournalStore& store, std::string& name, std::unique_ptr<JournalFile>& file);

// Whether the folder a journal names, `stored`, is `folder`: by default
// when the texts are equal; a platform that spells one folder in several
// ways (in another case, through another drive) asks the folder itself.
using SameFolderTest = std::function<bool(std::u16string_view stored, std::u16string_view folder)>;
bool SameText(std::u16string_view stored, std::u16string_view folder);

// The newest journal of a run on `folder` (absolute) still to take back;
// `name` is empty when there is none. A file of a journal's name that is no
// journal of the user's own (kNotRegularFile, kNotUsersOwn) is refused,
// with its name in `name`: it could be anyone's, about any folder.
// Only journals older than `older_than` are looked at, when it is given.
FsError FindNewest(JournalStore& store, std::u16string_view folder, std::string& name,
                   const SameFolderTest& same = SameText, std::string_view older_than = {});

// Whether nothing of a journal's run can be taken back any more: its folder
// is gone from a file system that is there (not merely on a disk that is
// away). Null where the platform cannot tell.
using GoneTest = std::function<bool(const JournalHeader& header)>;

// The journals a new run on `folder` leaves beyond those kept: `now`, those
// beyond them whatever the run does (and those of other folders that are
// `gone`), and `once_journaled`, those its own journal pushes out, should
// it keep one, from the journals' headers alone.
struct OldJournals {
  std::vector<std::string> now;
  std::vector<std::string> once_journaled;
};
// A journal of the user's in the store, by its header.
struct JournalOnRecord {
  std::string name;
  JournalHeader header;
};
// The store's journals of the user's, newest first. Reading a header takes
// a descriptor for a moment, which a run that has begun may need for its
// folders, so a run reads them before it begins; what it finds from them,
// and whether their folders are gone, may come later.
std::vector<JournalOnRecord> ReadJournalHeaders(JournalStore& store);
OldJournals JournalsBeyondKept(const std::vector<JournalOnRecord>& journals,
                               std::u16string_view folder, const SameFolderTest& same = SameText,
                               const GoneTest& gone = nullptr);
inline OldJournals JournalsBeyondKept(JournalStore& store, std::u16string_view folder,
                                      const SameFolderTest& same = SameText,
                                      const GoneTest& gone = nullptr) {
  return JournalsBeyondKept(ReadJournalHeaders(store), folder, same, gone);
}

// Claims the journal `name` for an undo ("run-N.undoing"), which also shows
// that the store can record what the undo does; `name` becomes the claimed
// journal's.
FsError ClaimForUndo(JournalStore& store, std::string& name);
// After an undo of the claimed journal `name`: removes it (`kUndone` with
// nothing left), keeps it as taken back with items gone for good, or gives
// it back to be taken back again, as some items may be restored later.
enum class UndoEnd { kRemove, kKeepUndone, kGiveBack };
FsError EndUndo(JournalStore& store, const std::string& name, UndoEnd end);
// Sets the damaged journal `name` aside; `aside` names it then.
FsError SetAside(JournalStore& store, const std::string& name, std::string& aside);

// The bytes at the start of a journal that surely hold its header.
inline constexpr size_t kHeaderLimit = 64 * 1024;

}  // namespace hankaku
