/*
 * Turns a run's planned and failed renames into checksummed text records and appends them to one
 * file. Begin has to come first, since a reader takes the first record as the header. Threads
 * build their records outside the lock, each batch in its lane's reused buffer, and meet only in
 * Write. The first append error is kept there and returned to later callers.
 */
#include "engine/journal_writer.h"

#include <algorithm>

#include "engine/journal_format.h"
#include "engine/try_then_lock.h"

namespace hankaku {

JournalWriter::JournalWriter(JournalFile& file, std::u16string_view run_folder,
                             const PathSyntax& syntax, bool cpus_to_spare)
    : file_(file),
      run_folder_(run_folder),
      separator_(syntax.separator),
      cpus_to_spare_(cpus_to_spare) {}

FsError JournalWriter::Begin(std::u16string_view absolute_folder) {
  std::string record(kJournalMagic);
  record += "\nfolder\t";
  AppendEscaped(absolute_folder, record);
  record += '\n';
  EndRecord(record, 0);
  return Write(record);
}

std::u16string_view JournalWriter::Relative(std::u16string_view folder) const {
  // Cuts by length without comparing, so `folder` must begin with the run folder's text; the loop
  // below then drops the separator, whether or not the run folder ended in one.
  folder.remove_prefix(std::min(folder.size(), run_folder_.size()));
  while (!folder.empty() && folder.front() == separator_) folder.remove_prefix(1);
  return folder;
}

// Backs up from the first differing unit until both paths end a folder there: "sub/dir" and
// "sub/dir2" agree on 7 units, but share 3, leaving "/dir2" to write.
size_t JournalWriter::SharedUnits(std::u16string_view last, std::u16string_view folder) const {
  size_t shared = static_cast<size_t>(
      std::mismatch(last.begin(), last.end(), folder.begin(), folder.end()).first - last.begin());
  const auto ends_a_folder = [this](std::u16string_view path, size_t at) {
    return at == path.size() || path[at] == separator_;
  };
  while (shared > 0 && !(ends_a_folder(last, shared) && ends_a_folder(folder, shared))) --shared;
  return shared;
}

FsError JournalWriter::Planned(JournalLane& lane, std::u16string_view folder,
                               std::span<const PlannedRename> renames) {
  // A batch with a count of 0 would be read back as damage.
  if (renames.empty()) return error();
  folder = Relative(folder);
  if (lane.journal != this) {
    lane.journal = this;
    // Relaxed order is enough: ids need only be distinct, and the first is 1.
    lane.id = lanes_.fetch_add(1, std::memory_order_relaxed) + 1;
    lane.last_folder.clear();
  }
  const size_t shared = SharedUnits(lane.last_folder, folder);
  size_t units = folder.size() - shared;
  for (const PlannedRename& rename : renames) {
    units += rename.old_name.size() + rename.new_name.size();
  }
  // The UTF-8 of most names and the record's own text: it is copied to
  // grow only for names with units that are escaped.
  std::string& record = lane.record;
  // The 4 bytes per rename are its "r", two tabs and newline.
  record.reserve(units * 3 + renames.size() * 4 + 64);
  record = "batch\t";
  record += std::to_string(lane.id);
  record += '\t';
  record += std::to_string(shared);
  record += '\t';
  AppendEscaped(folder.substr(shared), record);
  record += '\t';
  record += std::to_string(renames.size());
  record += '\n';
  for (const PlannedRename& rename : renames) {
    record += "r\t";
    AppendEscaped(rename.old_name, record);
    record += '\t';
    AppendEscaped(rename.new_name, record);
    record += '\n';
  }
  EndRecord(record, 0);
  const FsError error = Write(record);
  if (error != FsError::kNone) return error;
  ++batches_;
  // Set only once the record is written, because the reader rebuilds the next folder from the
  // lane's previous batch in the file.
  lane.last_folder.assign(folder);
  return FsError::kNone;
}

FsError JournalWriter::Failed(std::u16string_view folder, const PlannedRename& rename,
                              FsError why) {
  std::string record = "failed\t";
  AppendEscaped(Relative(folder), record);
  for (const std::u16string_view name : {rename.old_name, rename.new_name}) {
    record += '\t';
    AppendEscaped(name, record);
  }
  record += '\t';
  // Written unescaped, so the wording must hold no tab or newline: the reader expects exactly five
  // fields.
  record += Describe(why);
  record += '\n';
  EndRecord(record, 0);
  return Write(record);
}

FsError JournalWriter::Write(const std::string& record) {
  std::unique_lock lock(mutex_, std::defer_lock);
  TryThenLock(lock, cpus_to_spare_);
  // After a failed write the file may end in part of a record; nothing more
  // is added, so a reader sees a journal cut short, not one misread.
  if (error_ != FsError::kNone) return error_;
  const FsError error = file_.Append(record);
  if (error != FsError::kNone) error_ = error;
  return error;
}

}  // namespace hankaku
