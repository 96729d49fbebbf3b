// Reads a journal back: every whole record, up to the first one that is not.
// A record that is whole but wrong (its sum disagrees, or it does not parse)
// means the journal was damaged, and nothing of it is trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/journal_contents.h"

namespace hankaku {

enum class JournalDefect {
  kNone,
  kNoHeader,  // empty, or cut short before its first record was whole
  kDamaged,   // see JournalReading::damaged_at
};

struct JournalReadingEnd {
  JournalDefect defect = JournalDefect::kNone;
  size_t damaged_at = 0;   // offset of the record that is wrong
  bool cut_short = false;  // bytes after the last whole record, zero bytes aside
};

// The journal's root is set whenever the header was whole.
struct JournalReading : JournalReadingEnd {
  Journal journal;
};
struct PackedJournalReading : JournalReadingEnd {
  PackedJournal journal;
};

// What reading a journal keeps from record to record.
struct JournalReadState {
  // 1: whole folders in batches; 2: from the lane's last batch; 3: from an
  // earlier batch.
  int form = 3;
  // The folder of each lane's last batch, in the second form.
  std::unordered_map<size_t, std::u16string> lanes;
  std::u16string tail;
  // A batch's folder and names as they are read, and the batch before its
  // folder's first units (from 1; 0 for none) and how many.
  std::u16string folder, old_name, new_name;
  size_t from = 0, shared = 0;
};

// Reads a journal piece by piece, in memory that grows with its records
// alone: bytes that cannot be a journal's (a line no record holds, a line
// longer than any the writer makes, a sum line after zero bytes) end
// the reading as damaged as soon as they are seen.
class JournalParser {
 public:
  // Takes the journal's next bytes; false once it is damaged, when nothing
  // more is wanted.
  bool Feed(std::string_view bytes);
  // What the bytes fed hold, as strings or as an undo keeps them.
  JournalReading Finish();
  PackedJournalReading FinishPacked();

 private:
  // Reads the whole lines of `pending_` not yet read, each record whose sum
  // line has come.
  void TakeLines();
  void Damage(size_t at);

  PackedJournalReading reading_;
  JournalReadState state_;
  bool have_header_ = false;
  // The bytes from the first not yet taken, which lie at `offset_` in the
  // journal; in it, the start of the record being read and of the first
  // line not read.
  std::string pending_;
  size_t offset_ = 0;
  size_t consumed_ = 0;
  size_t scanned_ = 0;
  size_t line_index_ = 0;  // of the line at `scanned_`, in its record
  size_t records_end_ = 0;
  // Zero bytes have begun, at the end of the last record or within the one
  // after it; after them, how much of a line's start "sum\t" has been seen
  // (1 at a line's start, one more for each of its characters).
  bool in_tail_ = false;
  size_t tail_match_ = 0;
};

JournalReading ReadJournal(std::string_view bytes);

// What a journal's header says: the folder, empty when the header is not
// whole, and the file system it was on, as the platform numbers file
// systems, where the header says.
struct JournalHeader {
  std::u16string root;
  std::optional<uint64_t> device;
};
// The header as ReadJournal would read it, without the records after it.
JournalHeader ReadJournalHeader(std::string_view bytes);
std::u16string ReadJournalRoot(std::string_view bytes);

}  // namespace hankaku
