#include "engine/journal_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "engine/journal_format.h"
#include "engine/try_then_lock.h"

namespace hankaku {

JournalWriter::JournalWriter(JournalFile& file, std::u16string_view run_folder,
                             const PathSyntax& syntax, bool cpus_to_spare)
    : file_(file),
      run_folder_(run_folder),
      separator_(syntax.separator),
      cpus_to_spare_(cpus_to_spare) {}

FsError JournalWriter::Begin(std::u16string_view absolute_folder, std::optional<uint64_t> device) {
  std::string record(kJournalMagic);
  record += "\nfolder\t";
  AppendEscaped(absolute_folder, record);
  record += '\n';
  if (device) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(*device));
    record += "device\t";
    record += hex;
    record += '\n';
  }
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

size_t JournalWriter::SharedUnits(std::u16string_view earlier, std::u16string_view folder) const {
  size_t shared = static_cast<size_t>(
      std::mismatch(earlier.begin(), earlier.end(), folder.begin(), folder.end()).first -
      earlier.begin());
  const auto ends_a_folder = [this](std::u16string_view path, size_t at) {
    return at == path.size() || path[at] == separator_;
  };
  while (shared > 0 && !(ends_a_folder(earlier, shared) && ends_a_folder(folder, shared))) {
    --shared;
  }
  return shared;
}

std::pair<uint64_t, size_t> JournalWriter::NearestWritten(std::u16string_view folder) const {
  const std::lock_guard lock(written_mutex_);
  std::pair<uint64_t, size_t> nearest{0, 0};
  for (const Written& written : written_) {
    if (written.batch == 0) continue;
    const size_t shared = SharedUnits(written.folder, folder);
    // Of those that share as much, the newest, so that the choice is the
    // same whatever order the kept ones stand in.
    if (shared > nearest.second ||
        (shared == nearest.second && shared > 0 && written.batch > nearest.first)) {
      nearest = {written.batch, shared};
    }
  }
  return nearest;
}

FsError JournalWriter::Planned(JournalLane& lane, std::u16string_view folder,
                               std::span<const PlannedRename> renames) {
  if (renames.empty()) return error();
  folder = Relative(folder);
  auto [from, shared] = NearestWritten(folder);
  // The caller's batch beneath a folder on the way: that folder, whole.
  if (const uint32_t near = std::exchange(lane.near_batch, 0); near != 0) {
    size_t units = folder.size();
    for (uint32_t up = lane.near_up; up > 0 && units > 0; --up) {
      const size_t separator = folder.rfind(separator_, units - 1);
      units = separator == std::u16string_view::npos ? 0 : separator;
    }
    if (units > shared) {
      from = near;
      shared = units;
    }
  }
  lane.written = 0;
  size_t units = folder.size() - shared;
  for (const PlannedRename& rename : renames) {
    units += rename.old_name.size() + rename.new_name.size();
  }
  // The UTF-8 of most names and the record's own text: it is copied to
  // grow only for names with units that are escaped.
  std::string& record = lane.record;
  record.reserve(units * 3 + renames.size() * 4 + 64);
  record = "batch\t";
  record += std::to_string(from);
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
  uint64_t batch;
  if (const FsError error = Write(record, &batch); error != FsError::kNone) return error;
  // Past the numbers a folder keeps, no folder is told of it.
  lane.written = batch <= UINT32_MAX ? static_cast<uint32_t>(batch) : 0;
  const std::lock_guard lock(written_mutex_);
  Written& written = written_[next_written_];
  next_written_ = (next_written_ + 1) % kWrittenKept;
  written.batch = batch;
  written.folder.assign(folder);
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

FsError JournalWriter::Write(const std::string& record, uint64_t* batch) {
  std::unique_lock lock(mutex_, std::defer_lock);
  TryThenLock(lock, cpus_to_spare_);
  // After a failed write the file may end in part of a record; nothing more
  // is added, so a reader sees a journal cut short, not one misread.
  if (error_ != FsError::kNone) return error_;
  const FsError error = file_.Append(record);
  if (error != FsError::kNone) {
    error_ = error;
  } else if (batch != nullptr) {
    // Numbered in the order the batches stand in the file.
    *batch = batches_.load(std::memory_order_relaxed) + 1;
    batches_.store(*batch, std::memory_order_relaxed);
  }
  return error;
}

}  // namespace hankaku
