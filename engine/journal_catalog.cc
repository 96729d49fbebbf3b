#include "engine/journal_catalog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/journal_reader.h"

namespace hankaku {
namespace {

constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kOpen = ".journal";
constexpr std::string_view kUndone = ".undone";
constexpr size_t kDigits = 20;

struct Listed {
  uint64_t number;
  bool undone;
  std::string name;
};

bool ParseName(const std::string& name, Listed& listed) {
  const std::string_view text(name);
  if (!text.starts_with(kPrefix) || text.size() <= kPrefix.size() + kDigits) return false;
  const std::string_view suffix = text.substr(kPrefix.size() + kDigits);
  if (suffix != kOpen && suffix != kUndone) return false;
  listed.number = 0;
  for (const char c : text.substr(kPrefix.size(), kDigits)) {
    if (c < '0' || c > '9') return false;
    listed.number = listed.number * 10 + static_cast<uint64_t>(c - '0');
  }
  listed.undone = suffix == kUndone;
  listed.name = name;
  return true;
}

std::string NameOf(uint64_t number, std::string_view suffix) {
  char digits[kDigits + 1];
  std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(number));
  return std::string(kPrefix) + digits + std::string(suffix);
}

// The store's journals, newest first.
FsError ListJournals(JournalStore& store, std::vector<Listed>& journals) {
  std::vector<std::string> names;
  if (const FsError error = store.List(names); error != FsError::kNone) return error;
  for (const std::string& name : names) {
    if (Listed listed; ParseName(name, listed)) journals.push_back(std::move(listed));
  }
  std::sort(journals.begin(), journals.end(),
            [](const Listed& a, const Listed& b) { return a.number > b.number; });
  return FsError::kNone;
}

// Whether the journal's header names `folder`. A journal whose header
// cannot be read belongs to no folder. The header of most journals fits
// in their first page, which a run reads of every journal in the store
// before it starts: a longer one (a deep folder's path) is read again, up
// to the most a header can take.
bool IsOf(JournalStore& store, const std::string& name, std::u16string_view folder,
          const SameFolderTest& same) {
  constexpr size_t kFirstRead = 4096;
  std::string head;
  for (const size_t limit : {kFirstRead, kHeaderLimit}) {
    if (store.Read(name, limit, head) != FsError::kNone) return false;
    const std::u16string root = ReadJournalRoot(head);
    // A folder is never empty: an empty root is a header cut short or
    // damaged, and only a journal longer than what was read may hold more.
    if (!root.empty() || head.size() < limit) return !root.empty() && same(root, folder);
  }
  return false;
}

}  // namespace

FsError CreateJournal(JournalStore& store, std::string& name, std::unique_ptr<JournalFile>& file) {
  std::vector<Listed> journals;
  if (const FsError error = ListJournals(store, journals); error != FsError::kNone) return error;
  // A run starting at the same time may take the number first.
  for (uint64_t number = journals.empty() ? 1 : journals.front().number + 1;; ++number) {
    name = NameOf(number, kOpen);
    const FsError error = store.Create(name, file);
    if (error != FsError::kAlreadyExists) return error;
  }
}

bool SameText(std::u16string_view stored, std::u16string_view folder) { return stored == folder; }

FsError FindNewest(JournalStore& store, std::u16string_view folder, std::string& name,
                   const SameFolderTest& same) {
  name.clear();
  std::vector<Listed> journals;
  if (const FsError error = ListJournals(store, journals); error != FsError::kNone) return error;
  for (const Listed& journal : journals) {
    if (!journal.undone && IsOf(store, journal.name, folder, same)) {
      name = journal.name;
      break;
    }
  }
  return FsError::kNone;
}

std::vector<std::string> JournalsBeyondKept(JournalStore& store, std::u16string_view folder,
                                            const SameFolderTest& same) {
  std::vector<Listed> journals;
  std::vector<std::string> beyond;
  if (ListJournals(store, journals) != FsError::kNone) return beyond;
  size_t kept = 0;
  for (const Listed& journal : journals) {
    if (IsOf(store, journal.name, folder, same) && ++kept > kKeptRuns) {
      beyond.push_back(journal.name);
    }
  }
  return beyond;
}

FsError MarkTakenBack(JournalStore& store, const std::string& name, bool keep) {
  if (!keep) return store.Remove(name);
  return store.Rename(name, name.substr(0, name.size() - kOpen.size()) + std::string(kUndone));
}

}  // namespace hankaku
