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

bool ParseSum(std::string_view text, uint64_t& sum) {
  if (text.size() != 16) return false;
  sum = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return false;
    sum = sum * 16 + static_cast<uint64_t>(digit);
  }
  return true;
}

bool NextLine(std::string_view& text, std::string_view& line) {
  const size_t end = text.find('\n');
  if (end == std::string_view::npos) return false;
  line = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

// What reading a journal keeps from record to record.
struct ReadState {
  bool first_form = false;  // "hankaku journal 1": whole folders in batches
  // The folder of each lane's last batch.
  std::unordered_map<size_t, std::u16string> lanes;
  std::u16string tail;
};

bool ParseHeader(std::string_view record, Journal& journal, ReadState& state) {
  std::string_view magic, line, fields[2];
  if (!NextLine(record, magic) || (magic != kJournalMagic && magic != kFirstJournalMagic))
    return false;
  state.first_form = magic == kFirstJournalMagic;
  // Unescaped apart, so that a header that does not parse names no folder,
  // not the part of one read before the fault.
  std::u16string root;
  if (!NextLine(record, line) || !record.empty() || !SplitFields(line, fields, 2) ||
      fields[0] != "folder" || !Unescape(fields[1], root) || root.empty()) {
    return false;
  }
  journal.root = std::move(root);
  return true;
}

// The folder of a batch line, in either form.
bool ParseBatchFolder(std::string_view line, ReadState& state, std::u16string& folder,
                      size_t& count) {
  if (state.first_form) {
    std::string_view fields[3];
    return SplitFields(line, fields, 3) && Unescape(fields[1], folder) &&
           ParseCount(fields[2], count);
  }
  std::string_view fields[5];
  size_t lane, shared;
  if (!SplitFields(line, fields, 5) || !ParseCount(fields[1], lane) ||
      !ParseCount(fields[2], shared) || !Unescape(fields[3], state.tail) ||
      !ParseCount(fields[4], count)) {
    return false;
  }
  std::u16string& last = state.lanes[lane];
  if (shared > last.size()) return false;
  last.resize(shared);
  last += state.tail;
  folder = last;
  return true;
}

bool ParseBody(std::string_view record, Journal& journal, ReadState& state) {
  std::string_view line;
  if (!NextLine(record, line)) return false;
  if (line.starts_with("batch\t")) {
    size_t count;
    JournalBatch batch;
    if (!ParseBatchFolder(line, state, batch.folder, count) || count == 0) return false;
    // The count is checked against the lines, never trusted for memory.
    while (NextLine(record, line)) {
      std::string_view rename[3];
      auto& [old_name, new_name] = batch.renames.emplace_back();
      if (!SplitFields(line, rename, 3) || rename[0] != "r" || !Unescape(rename[1], old_name) ||
          !Unescape(rename[2], new_name) || old_name.empty() || new_name.empty()) {
        return false;
      }
    }
    if (batch.renames.size() != count) return false;
    journal.batches.push_back(std::move(batch));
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
      uint64_t sum;
      whole = ParseSum(line.substr(kSumTag.size()), sum) && sum == RecordSum(record);
      return true;
    }
    return false;
  }
  // Where the record Next gave last begins.
  size_t start() const { return start_; }
  // Where the bytes after the last record read begin.
  size_t end() const { return bytes_.size() - rest_.size(); }

 private:
  std::string_view bytes_;
  std::string_view rest_;
  size_t start_ = 0;
};

}  // namespace

JournalReading ReadJournal(std::string_view bytes) {
  JournalReading reading;
  ReadState state;
  bool have_header = false;
  Records records(bytes);
  size_t records_end = 0;
  std::string_view record;
  bool whole;
  while (records.Next(record, whole)) {
    if (!whole || !(have_header ? ParseBody(record, reading.journal, state)
                                : ParseHeader(record, reading.journal, state))) {
      reading.defect = JournalDefect::kDamaged;
      reading.damaged_at = records.start();
      return reading;
    }
    have_header = true;
    records_end = records.end();
  }
  // A run killed while its journal was written through a mapping leaves
  // zero bytes after its last record: room made, never written.
  reading.cut_short = bytes.find_first_not_of('\0', records_end) != std::string_view::npos;
  if (!have_header) reading.defect = JournalDefect::kNoHeader;
  return reading;
}

std::u16string ReadJournalRoot(std::string_view bytes) {
  Records records(bytes);
  std::string_view record;
  bool whole;
  Journal journal;
  ReadState state;
  if (!records.Next(record, whole) || !whole || !ParseHeader(record, journal, state)) return {};
  return std::move(journal.root);
}

}  // namespace hankaku
