// The journals in a store: which run each belongs to, which is the newest
// on a folder, and how many are kept. Each journal is a file
// "run-NUMBER.journal", numbered in the order the runs started; once its
// run is taken back it is removed, or kept as "run-NUMBER.undone" when some
// items could not be restored. Only the newest kKeptRuns journals of each
// folder are kept.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/journal_store.h"

namespace hankaku {

inline constexpr size_t kKeptRuns = 20;

// Makes the journal of a new run, numbered after every journal in the store.
FsError CreateJournal(JournalStore& store, std::string& name, std::unique_ptr<JournalFile>& file);

// Whether the folder a journal names, `stored`, is `folder`: by default
// when the texts are equal; a platform that spells one folder in several
// ways (in another case, through another drive) asks the folder itself.
using SameFolderTest = std::function<bool(std::u16string_view stored, std::u16string_view folder)>;
bool SameText(std::u16string_view stored, std::u16string_view folder);

// The newest journal of a run on `folder` (absolute) not yet taken back;
// `name` is empty when there is none.
FsError FindNewest(JournalStore& store, std::u16string_view folder, std::string& name,
                   const SameFolderTest& same = SameText);

// The journals of runs on `folder` beyond the newest kKeptRuns: those to
// remove. Only their headers are read.
std::vector<std::string> JournalsBeyondKept(JournalStore& store, std::u16string_view folder,
                                            const SameFolderTest& same = SameText);

// After its run was taken back: removes the journal, or with `keep` marks it
// taken back and keeps it.
FsError MarkTakenBack(JournalStore& store, const std::string& name, bool keep);

// The bytes at the start of a journal that surely hold its header.
inline constexpr size_t kHeaderLimit = 64 * 1024;

}  // namespace hankaku
