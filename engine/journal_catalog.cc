#include "engine/journal_catalog.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/journal_reader.h"

namespace hankaku {
namespace {

constexpr std::string_view kPrefix = "run-";
constexpr std::string_view kOpen = ".journal";
constexpr std::string_view kUndoing = ".undoing";
constexpr std::string_view kUndone = ".undone";
constexpr std::string_view kDamaged = ".damaged";
constexpr size_t kDigits = 20;

struct Listed {
  uint64_t number;
  std::string_view suffix;
  std::string name;
  // Still to take back: open, or claimed by an undo that did not end.
  bool open() const { return suffix == kOpen || suffix == kUndoing; }
};

bool ParseName(const std::string& name, Listed& listed) {
  const std::string_view text(name);
  if (!text.starts_with(kPrefix) || text.size() <= kPrefix.size() + kDigits) return false;
  const std::string_view suffix = text.substr(kPrefix.size() + kDigits);
  const std::string_view digits = text.substr(kPrefix.size(), kDigits);
  // Numbers below 10^18 alone, so that numbering after the highest never
  // wraps, whatever names a store holds.
  if (!digits.starts_with("00")) return false;
  listed.number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return false;
    listed.number = listed.number * 10 + static_cast<uint64_t>(c - '0');
  }
  for (const std::string_view known : {kOpen, kUndoing, kUndone, kDamaged}) {
    if (suffix == known) listed.suffix = known;
  }
  if (listed.suffix.empty()) return false;
  listed.name = name;
  return true;
}

std::string NameOf(uint64_t number, std::string_view suffix) {
  char digits[kDigits + 1];
  std::snprintf(digits, sizeof digits, "%020llu", static_cast<unsigned long long>(number));
  return std::string(kPrefix) + digits + std::string(suffix);
}

// The same journal in another state.
std::string Renamed(const std::string& name, std::string_view suffix) {
  return name.substr(0, kPrefix.size() + kDigits) + std::string(suffix);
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

// What the journal's header says; an empty root when it cannot be read.
// The header of most journals fits in their first page, which a run reads
// of every journal in the store before it starts: a longer one (a deep
// folder's path) is read again, up to the most a header can take.
FsError HeaderOf(JournalStore& store, const std::string& name, JournalHeader& header) {
  constexpr size_t kFirstRead = 4096;
  std::string head;
  header = {};
  for (const size_t limit : {kFirstRead, kHeaderLimit}) {
    if (const FsError error = ReadStart(store, name, limit, head); error != FsError::kNone) {
      return error;
    }
    header = ReadJournalHeader(head);
    // A folder is never empty: an empty root is a header cut short or
    // damaged, and only a journal longer than what was read may hold more.
    if (!header.root.empty() || head.size() < limit) break;
  }
  return FsError::kNone;
}

bool IsUntrusted(FsError error) {
  return error == FsError::kNotRegularFile || error == FsError::kNotUsersOwn;
}

}  // namespace

FsError ReadStart(JournalStore& store, const std::string& name, size_t limit, std::string& bytes) {
  bytes.clear();
  return store.Read(name, [&](std::string_view piece) {
    bytes.append(piece.substr(0, limit - bytes.size()));
    return bytes.size() < limit;
  });
}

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
                   const SameFolderTest& same, std::string_view older_than) {
  name.clear();
  Listed before;
  const bool bounded = ParseName(std::string(older_than), before);
  std::vector<Listed> journals;
  if (const FsError error = ListJournals(store, journals); error != FsError::kNone) return error;
  JournalHeader header;
  for (const Listed& journal : journals) {
    if (!journal.open() || (bounded && journal.number >= before.number)) continue;
    if (const FsError error = HeaderOf(store, journal.name, header); IsUntrusted(error)) {
      name = journal.name;
      return error;
    }
    if (!header.root.empty() && same(header.root, folder)) {
      name = journal.name;
      break;
    }
  }
  return FsError::kNone;
}

std::vector<JournalOnRecord> ReadJournalHeaders(JournalStore& store) {
  std::vector<Listed> listed;
  std::vector<JournalOnRecord> journals;
  if (ListJournals(store, listed) != FsError::kNone) return journals;
  JournalHeader header;
  for (const Listed& journal : listed) {
    // What is no journal of the user's is never counted, nor removed.
    if (HeaderOf(store, journal.name, header) != FsError::kNone) continue;
    journals.push_back(JournalOnRecord{journal.name, std::move(header)});
  }
  return journals;
}

OldJournals JournalsBeyondKept(const std::vector<JournalOnRecord>& journals,
                               std::u16string_view folder, const SameFolderTest& same,
                               const GoneTest& gone) {
  OldJournals old;
  size_t of_folder = 0, in_all = 0;
  for (const auto& [name, header] : journals) {
    const bool ours = !header.root.empty() && same(header.root, folder);
    if (!ours && !header.root.empty() && gone && gone(header)) {
      old.now.push_back(name);
      continue;
    }
    of_folder += ours ? 1 : 0;
    ++in_all;
    // The new run's journal comes before them all, should it be kept.
    if ((ours && of_folder > kKeptRuns) || in_all > kKeptJournals) {
      old.now.push_back(name);
    } else if ((ours && of_folder == kKeptRuns) || in_all == kKeptJournals) {
      old.once_journaled.push_back(name);
    }
  }
  return old;
}

FsError ClaimForUndo(JournalStore& store, std::string& name) {
  // Claimed already by an undo that was stopped.
  if (std::string_view(name).ends_with(kUndoing)) return FsError::kNone;
  const std::string claimed = Renamed(name, kUndoing);
  if (const FsError error = store.Rename(name, claimed); error != FsError::kNone) return error;
  name = claimed;
  return FsError::kNone;
}

FsError EndUndo(JournalStore& store, const std::string& name, UndoEnd end) {
  switch (end) {
    case UndoEnd::kRemove:
      return store.Remove(name);
    case UndoEnd::kKeepUndone:
      return store.Rename(name, Renamed(name, kUndone));
    case UndoEnd::kGiveBack:
      break;
  }
  return store.Rename(name, Renamed(name, kOpen));
}

FsError SetAside(JournalStore& store, const std::string& name, std::string& aside) {
  aside = Renamed(name, kDamaged);
  return store.Rename(name, aside);
}

}  // namespace hankaku
