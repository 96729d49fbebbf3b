// Reads a journal back: every whole record, up to the first one that is not.
// A record that is whole but wrong (its sum disagrees, or it does not parse)
// means the journal was damaged, and nothing of it is trusted.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hankaku {

struct JournalBatch {
  std::u16string folder;  // relative to the journal's root; empty for the root
  std::vector<std::pair<std::u16string, std::u16string>> renames;  // old, new
};

struct JournalFailure {
  std::u16string folder, old_name, new_name;
};

struct Journal {
  std::u16string root;
  std::vector<JournalBatch> batches;
  std::vector<JournalFailure> failures;
};

enum class JournalDefect {
  kNone,
  kNoHeader,  // empty, or cut short before its first record was whole
  kDamaged,   // see JournalReading::damaged_at
};

struct JournalReading {
  JournalDefect defect = JournalDefect::kNone;
  size_t damaged_at = 0;   // offset of the record that is wrong
  bool cut_short = false;  // bytes after the last whole record, zero bytes aside
  Journal journal;         // the root is set whenever the header was whole
};

JournalReading ReadJournal(std::string_view bytes);

// The folder that the journal's header names, as ReadJournal would give it,
// without reading the records after the header; empty when the header is
// not whole.
std::u16string ReadJournalRoot(std::string_view bytes);

}  // namespace hankaku
