// The journal reader on any bytes: it never fails in itself, and whatever
// it accepts is a journal that the writer writes again as bytes that read
// back to the same journal, so a reading holds nothing the format cannot
// say. Random bytes almost never carry a right sum, so an input whose first
// byte is odd is framed first: each part between 0x1E bytes becomes a
// record with its sum, and the parsers behind the sums are reached too.
// Zero bytes added to any input change nothing of its reading, nor does
// reading it piece by piece, and the header read alone names the same
// folder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/journal_format.h"
#include "engine/journal_reader.h"
#include "engine/journal_writer.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

class StringFile final : public hankaku::JournalFile {
 public:
  hankaku::FsError Append(std::string_view bytes) override {
    text += bytes;
    return hankaku::FsError::kNone;
  }
  std::string text;
};

bool SameJournal(const hankaku::Journal& a, const hankaku::Journal& b) {
  if (a.root != b.root || a.batches.size() != b.batches.size() ||
      a.failures.size() != b.failures.size()) {
    return false;
  }
  for (size_t i = 0; i < a.batches.size(); ++i) {
    if (a.batches[i].folder != b.batches[i].folder ||
        a.batches[i].renames != b.batches[i].renames) {
      return false;
    }
  }
  for (size_t i = 0; i < a.failures.size(); ++i) {
    const auto& x = a.failures[i];
    const auto& y = b.failures[i];
    if (x.folder != y.folder || x.old_name != y.old_name || x.new_name != y.new_name) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string framed;
  if (size > 0 && (data[0] & 1) != 0) {
    for (std::string_view rest = bytes.substr(1); !rest.empty();) {
      const size_t end = std::min(rest.find('\x1E'), rest.size());
      const size_t start = framed.size();
      framed += rest.substr(0, end);
      hankaku::EndRecord(framed, start);
      rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    bytes = framed;
  }
  const hankaku::JournalReading reading = hankaku::ReadJournal(bytes);
  // A killed run's journal ends in zero bytes never written: they change
  // nothing of what is read.
  const hankaku::JournalReading padded = hankaku::ReadJournal(std::string(bytes) + '\0' + '\0');
  hankaku::Require(padded.defect == reading.defect && padded.damaged_at == reading.damaged_at &&
                       padded.cut_short == reading.cut_short &&
                       SameJournal(padded.journal, reading.journal),
                   "a zero tail reads as nothing");
  // Read piece by piece, as a file is, it reads the same.
  hankaku::JournalParser parser;
  const size_t piece = 1 + size % 61;
  for (size_t at = 0; at < bytes.size() && parser.Feed(bytes.substr(at, piece)); at += piece) {
  }
  const hankaku::JournalReading pieces = parser.Finish();
  hankaku::Require(pieces.defect == reading.defect && pieces.damaged_at == reading.damaged_at &&
                       pieces.cut_short == reading.cut_short &&
                       SameJournal(pieces.journal, reading.journal),
                   "pieces read as the whole");
  hankaku::Require(hankaku::ReadJournalRoot(bytes) == reading.journal.root,
                   "the header alone names the folder the whole reading does");
  // The catalog reads a journal's first page and only then more: a cut
  // header names no folder, never another one.
  const std::u16string cut = hankaku::ReadJournalRoot(bytes.substr(0, bytes.size() / 2));
  hankaku::Require(cut.empty() || cut == reading.journal.root,
                   "a header cut short names no other folder");
  if (reading.defect != hankaku::JournalDefect::kNone) return 0;
  const hankaku::Journal& journal = reading.journal;
  hankaku::Require(!reading.cut_short || !bytes.empty(), "an empty journal is not cut short");

  // The writer sees folders as the run does, beneath the run's folder "R";
  // U+FFFF as the separator keeps it from trimming the folders read.
  constexpr char16_t kSeparator = u'\xFFFF';
  StringFile file;
  hankaku::JournalWriter writer(file, u"R", hankaku::PathSyntax{kSeparator, 4096, false});
  hankaku::Require(writer.Begin(journal.root) == hankaku::FsError::kNone, "header written");
  // Batches on three lanes in turn, as threads write them.
  hankaku::JournalLane lanes[3];
  size_t turn = 0;
  for (const hankaku::JournalBatch& batch : journal.batches) {
    if (batch.folder.starts_with(kSeparator)) return 0;
    std::vector<hankaku::PlannedRename> renames;
    for (const auto& [old_name, new_name] : batch.renames) renames.push_back({old_name, new_name});
    writer.Planned(lanes[turn++ % 3], u"R" + batch.folder, renames);
  }
  for (const hankaku::JournalFailure& failure : journal.failures) {
    if (failure.folder.starts_with(kSeparator)) return 0;
    writer.Failed(u"R" + failure.folder, {failure.old_name, failure.new_name},
                  hankaku::FsError::kAlreadyExists);
  }
  const hankaku::JournalReading again = hankaku::ReadJournal(file.text);
  hankaku::Require(again.defect == hankaku::JournalDefect::kNone && !again.cut_short,
                   "the writer's journal reads back whole");
  hankaku::Require(SameJournal(journal, again.journal), "it reads back as the same journal");
  return 0;
}
