#include "engine/journal_reader.h"

#include <unordered_map>
#include <utility>

#include "engine/journal_format.h"

namespace hankaku {
namespace {

// Splits `line` at its tabs into exactly `count` fields.
bool SplitFields(std::string_view line, std::string_view* fields, size_t count) {
  for (size_t i = 0; i + 1 < count; ++i) {
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) return false;
    fields[i] = line.substr(0, tab);
    line.remove_prefix(tab + 1);
  }
  fields[count - 1] = line;
  return line.find('\t') == std::string_view::npos;
}

bool ParseCount(std::string_view text, size_t& count) {
  if (text.empty() || text.size() > 9) return false;
  count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    count = count * 10 + static_cast<size_t>(c - '0');
  }
  return true;
}

// Lower-case hexadecimal digits, at most 16.
bool ParseHex(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 16) return false;
  value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  return true;
}

bool ParseSum(std::string_view text, uint64_t& sum) {
  return text.size() == 16 && ParseHex(text, sum);
}

bool NextLine(std::string_view& text, std::string_view& line) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

using ReadState = JournalReadState;

bool ParseHeader(std::string_view record, JournalHeader& header, ReadState& state) {
  std::string_view magic, line, fields[2];
  if (!NextLine(record, magic)) return false;
  if (magic == kJournalMagic) {
    state.form = 3;
  } else if (magic == kSecondJournalMagic) {
    state.form = 2;
  } else if (magic == kFirstJournalMagic) {
    state.form = 1;
  } else {
    return false;
  }
  // Unescaped apart, so that a header that does not parse names no folder,
  // not the part of one read before the fault.
  std::u16string root;
  if (!NextLine(record, line) || !SplitFields(line, fields, 2) || fields[0] != "folder" ||
      !Unescape(fields[1], root) || root.empty()) {
    return false;
  }
  // The third form may say which file system the folder was on.
  uint64_t device = 0;
  const bool has_device = state.form == 3 && !record.empty();
  if (has_device && (!NextLine(record, line) || !SplitFields(line, fields, 2) ||
                     fields[0] != "device" || !ParseHex(fields[1], device))) {
    return false;
  }
  if (!record.empty()) return false;
  header.root = std::move(root);
  header.device = has_device ? std::optional<uint64_t>(device) : std::nullopt;
  return true;
}

bool ParseHeader(std::string_view record, PackedJournal& journal, ReadState& state) {
  JournalHeader header;
  if (!ParseHeader(record, header, state)) return false;
  journal.root = std::move(header.root);
  journal.device = header.device;
  return true;
}

// The folder of a batch line, in any form.
bool ParseBatchFolder(std::string_view line, const PackedJournal& journal, ReadState& state,
                      std::u16string& folder, size_t& count) {
  state.from = state.shared = 0;
  if (state.form == 1) {
    std::string_view fields[3];
    return SplitFields(line, fields, 3) && Unescape(fields[1], folder) &&
           ParseCount(fields[2], count);
  }
  std::string_view fields[5];
  size_t from, shared;
  if (!SplitFields(line, fields, 5) || !ParseCount(fields[1], from) ||
      !ParseCount(fields[2], shared) || !Unescape(fields[3], state.tail) ||
      !ParseCount(fields[4], count)) {
    return false;
  }
  if (state.form == 2) {
    std::u16string& last = state.lanes[from];
    if (shared > last.size()) return false;
    last.resize(shared);
    last += state.tail;
    folder = last;
    return true;
  }
  // Only a batch before this one, whose folder is known.
  if (from > journal.batches() || (from == 0 && shared > 0)) return false;
  if (from > 0) {
    if (shared > journal.folder_length(from - 1)) return false;
    journal.FolderStart(from - 1, shared, folder);
  } else {
    folder.clear();
  }
  folder += state.tail;
  state.from = from;
  state.shared = shared;
  return true;
}

// A rename line, into the state's names.
bool ParseRename(std::string_view line, ReadState& state) {
  std::string_view rename[3];
  return SplitFields(line, rename, 3) && rename[0] == "r" && Unescape(rename[1], state.old_name) &&
         Unescape(rename[2], state.new_name) && !state.old_name.empty() && !state.new_name.empty();
}

bool ParseBody(std::string_view record, PackedJournal& journal, ReadState& state) {
  std::string_view line;
  if (!NextLine(record, line)) return false;
  if (line.starts_with("batch\t")) {
    size_t count;
    if (!ParseBatchFolder(line, journal, state, state.folder, count) || count == 0) return false;
    // The count is checked against the lines, never trusted for memory.
    // Twice through the lines: once to check them and count the units they
    // take, once to write them where the batch keeps them, so that a
    // batch's renames are never held twice.
    size_t lines = 0, units = 0;
    for (std::string_view rest = record; NextLine(rest, line); ++lines) {
      if (!ParseRename(line, state)) return false;
      units += PackedJournal::RenameUnits(state.old_name, state.new_name);
    }
    if (lines != count) return false;
    char16_t* at = journal.AddBatch(state.folder, state.from, state.shared, units, count);
    while (NextLine(record, line)) {
      ParseRename(line, state);
      at = PackedJournal::PutRename(state.old_name, state.new_name, at);
    }
    return true;
  }
  std::string_view fields[5];
  JournalFailure failure;
  if (!SplitFields(line, fields, 5) || fields[0] != "failed" ||
      !Unescape(fields[1], failure.folder) || !Unescape(fields[2], failure.old_name) ||
      !Unescape(fields[3], failure.new_name) || !record.empty()) {
    return false;
  }
  journal.failures.push_back(std::move(failure));
  return true;
}

// The records of a journal in turn: each ends with its sum line.
class Records {
 public:
  explicit Records(std::string_view bytes) : bytes_(bytes), rest_(bytes) {}

  // The next record, and in `whole` whether its sum agrees; false once no
  // sum line is left.
  bool Next(std::string_view& record, bool& whole) {
    start_ = end();
    std::string_view line;
    while (NextLine(rest_, line)) {
      if (!line.starts_with(kSumTag)) continue;
      const size_t line_start = end() - line.size() - 1;
      record = bytes_.substr(start_, line_start - start_);
      whole = SumAgrees(record, line);
      return true;
    }
    return false;
  }
  // Where the record Next gave last begins.
  size_t start() const { return start_; }
  // Where the bytes after the last record read begin.
  size_t end() const { return bytes_.size() - rest_.size(); }

  // Whether `sum_line` holds the sum of `record`.
  static bool SumAgrees(std::string_view record, std::string_view sum_line) {
    uint64_t sum;
    return ParseSum(sum_line.substr(kSumTag.size()), sum) && sum == RecordSum(record);
  }

 private:
  std::string_view bytes_;
  std::string_view rest_;
  size_t start_ = 0;
};

// Whether `line`, the line numbered `index` of a record whose first line
// is `first`, is one the writer writes there: every other line ends the
// reading at once, so that bytes that are no journal are never gathered.
bool LineFits(std::string_view first, size_t index, std::string_view line, bool have_header) {
  if (line.starts_with(kSumTag)) return index > 0;
  if (index == 0) {
    return have_header
               ? line.starts_with("batch\t") || line.starts_with("failed\t")
               : line == kJournalMagic || line == kSecondJournalMagic || line == kFirstJournalMagic;
  }
  if (first.starts_with("batch\t")) return line.starts_with("r\t");
  return !have_header && ((index == 1 && line.starts_with("folder\t")) ||
                          (index == 2 && line.starts_with("device\t")));
}

}  // namespace

bool JournalParser::Feed(std::string_view bytes) {
  if (reading_.defect == JournalDefect::kDamaged) return false;
  if (!in_tail_) {
    const size_t zero = bytes.find('\0');
    pending_.append(bytes.substr(0, zero));
    TakeLines();
    if (zero == std::string_view::npos || reading_.defect == JournalDefect::kDamaged) {
      return reading_.defect != JournalDefect::kDamaged;
    }
    // A run killed while its journal was written through a mapping leaves
    // zero bytes after its last record (room made, never written), and in
    // the record it was copying, in whatever order the copy stored it, with
    // its last newline not yet there.
    in_tail_ = true;
    tail_match_ = pending_.empty() || pending_.back() == '\n' ? 1 : 0;
    reading_.cut_short = pending_.size() > consumed_;
    pending_.clear();
    bytes.remove_prefix(zero);
  }
  if (!reading_.cut_short) {
    reading_.cut_short = bytes.find_first_not_of('\0') != std::string_view::npos;
  }
  // A whole sum line after the zero bytes would end a record that holds
  // them, which the writer never writes: damage.
  for (size_t at = 0; at < bytes.size(); ++at) {
    // Mostly zero bytes, with no line to look at.
    if (tail_match_ == 0 && (at = bytes.find('\n', at)) == std::string_view::npos) break;
    const char c = bytes[at];
    if (tail_match_ == kSumTag.size() + 1) {
      if (c == '\n') {
        Damage(records_end_);
        return false;
      }
    } else if (c == '\n') {
      tail_match_ = 1;
    } else {
      tail_match_ = tail_match_ > 0 && c == kSumTag[tail_match_ - 1] ? tail_match_ + 1 : 0;
    }
  }
  return true;
}

void JournalParser::TakeLines() {
  for (size_t end; (end = pending_.find('\n', scanned_)) != std::string::npos; scanned_ = end + 1) {
    const std::string_view all(pending_);
    const std::string_view line = all.substr(scanned_, end - scanned_);
    const std::string_view record = all.substr(consumed_, scanned_ - consumed_);
    const std::string_view first = record.substr(0, record.find('\n'));
    if (!LineFits(first, line_index_++, line, have_header_)) return Damage(offset_ + consumed_);
    if (!line.starts_with(kSumTag)) continue;
    if (!Records::SumAgrees(record, line) ||
        !(have_header_ ? ParseBody(record, reading_.journal, state_)
                       : ParseHeader(record, reading_.journal, state_))) {
      return Damage(offset_ + consumed_);
    }
    have_header_ = true;
    consumed_ = end + 1;
    records_end_ = offset_ + consumed_;
    line_index_ = 0;
  }
  // What is taken leaves the buffer once per piece fed, not once a record.
  pending_.erase(0, consumed_);
  offset_ += consumed_;
  scanned_ -= consumed_;
  consumed_ = 0;
  if (pending_.size() - scanned_ > kLongestJournalLine) Damage(offset_);
}

void JournalParser::Damage(size_t at) {
  reading_.defect = JournalDefect::kDamaged;
  reading_.damaged_at = at;
  pending_.clear();
  pending_.shrink_to_fit();
}

PackedJournalReading JournalParser::FinishPacked() {
  if (reading_.defect != JournalDefect::kDamaged) {
    if (!in_tail_) reading_.cut_short = !pending_.empty();
    if (!have_header_) reading_.defect = JournalDefect::kNoHeader;
  }
  return std::move(reading_);
}

JournalReading JournalParser::Finish() {
  const PackedJournalReading packed = FinishPacked();
  JournalReading reading;
  static_cast<JournalReadingEnd&>(reading) = packed;
  reading.journal = packed.journal.Unpacked();
  return reading;
}

JournalReading ReadJournal(std::string_view bytes) {
  JournalParser parser;
  parser.Feed(bytes);
  return parser.Finish();
}

JournalHeader ReadJournalHeader(std::string_view bytes) {
  Records records(bytes);
  std::string_view record;
  bool whole;
  JournalHeader header;
  ReadState state;
  if (!records.Next(record, whole) || !whole || !ParseHeader(record, header, state)) return {};
  return header;
}

std::u16string ReadJournalRoot(std::string_view bytes) { return ReadJournalHeader(bytes).root; }

}  // namespace hankaku
