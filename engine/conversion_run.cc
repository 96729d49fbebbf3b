#include "engine/conversion_run.h"

#include "engine/convert_name.h"
#include "engine/entry_list.h"
#include "engine/name_conversion.h"
#include "engine/text.h"
#include "engine/utf8_names.h"

namespace hankaku {

void Listing::Visit(const FolderItem& item) {
  items_.push_back(Item{arena_.CopyText(item.name), static_cast<uint32_t>(item.name.size()),
                        item.is_folder, item.is_link});
}

ConversionRun::ConversionRun(FileSystem& fs, Reporter& reporter, const std::atomic<bool>* stop,
                             const NameConversion* conversion)
    : fs_(fs),
      reporter_(reporter),
      syntax_(fs.syntax()),
      conversion_(conversion),
      path_(syntax_.capacity, u'\0'),
      new_path_(syntax_.capacity, u'\0'),
      listing_(arena_),
      stop_(stop) {}

bool ConversionRun::StopRequested() {
  // Relaxed is enough: the flag orders nothing else, and a rename that
  // starts just before it is seen is a rename like any other.
  if (!stopped_ && stop_ != nullptr && stop_->load(std::memory_order_relaxed)) stopped_ = true;
  return stopped_;
}

size_t ConversionRun::AppendSeparator(char16_t* path, size_t length) const {
  if (length > 0 && path[length - 1] == syntax_.separator && !syntax_.separator_after_separator) {
    return length;
  }
  path[length] = syntax_.separator;
  return length + 1;
}

void ConversionRun::CountScanned(size_t items) {
  scanned_ += items;
  reporter_.Progress(RunPhase::kScanning, scanned_);
}

void ConversionRun::ReportSkipped(std::u16string_view folder, std::u16string_view name) {
  ++tally_.skipped;
  reporter_.Skipped(folder, name);
}

void ConversionRun::ReportUnreadable(const char16_t* path, FsError error) {
  ++tally_.failed;
  reporter_.FolderUnreadable(path, error);
}

bool ConversionRun::PlanRenames(EntryList& list, const char16_t* folder, size_t length) {
  if (journal_ == nullptr) return true;
  if (journal_error_ != FsError::kNone) return false;
  // Old names are the entries' own, in the arena; only the new ones are
  // made here, by the conversion the renames use.
  plan_text_.clear();
  plan_names_.clear();
  plan_entries_.clear();
  for (Entry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    if (!Converts(entry->name)) continue;
    plan_names_.emplace_back(plan_text_.size(), converted_.size());
    plan_text_.append(converted_);
    plan_entries_.push_back(entry);
  }
  plan_.clear();
  for (size_t i = 0; i < plan_names_.size(); ++i) {
    const auto [start, size] = plan_names_[i];
    plan_.push_back({plan_entries_[i]->name, std::u16string_view(plan_text_.data() + start, size)});
  }
  if (plan_.empty()) return true;
  journal_error_ = journal_->Planned(std::u16string_view(folder, length), plan_);
  return journal_error_ == FsError::kNone;
}

bool ConversionRun::Converts(std::u16string_view name) {
  if (conversion_ != nullptr) return conversion_->Convert(name, converted_);
  converted_.assign(name);
  return ConvertName(converted_.data());
}

void ConversionRun::ConvertItem(const char16_t* old_path, char16_t* new_path, size_t name_pos) {
  const std::u16string_view name(old_path + name_pos);
  if (conversion_ == nullptr) {
    // Today's conversion keeps every name's length, so it works in place.
    if (ConvertName(new_path + name_pos)) RenameItem(old_path, new_path, name_pos);
    return;
  }
  if (!conversion_->Convert(name, converted_)) return;
  if (name_pos + converted_.size() < syntax_.capacity) {
    WriteText(new_path + name_pos, converted_);
    RenameItem(old_path, new_path, name_pos);
    return;
  }
  // A name that grew past the path limit is never cut to fit: the item keeps
  // its name, and the path it would have had is reported.
  if (StopRequested()) return;
  std::u16string too_long(new_path, name_pos);
  too_long += converted_;
  ReportFailed(old_path, too_long.c_str(), FsError::kNameTooLong);
}

bool ConversionRun::NameFits(std::u16string_view name) const {
  return (syntax_.name_limit_in_utf8 ? EncodedNameLength(name) : name.size()) <= syntax_.name_limit;
}

void ConversionRun::RenameItem(const char16_t* old_path, const char16_t* new_path,
                               size_t name_pos) {
  if (StopRequested()) return;
  const std::u16string_view new_name(new_path + name_pos);
  FsError error;
  if (new_name == u"." || new_name == u"..") {
    // "．" and "．．" convert to names that mean this folder and its parent;
    // they are never handed to the file system.
    error = FsError::kInvalidName;
  } else if (!NameFits(new_name)) {
    // Checked here rather than left to the file system, so that a dry run
    // predicts it.
    error = FsError::kNameTooLong;
  } else {
    error = fs_.Rename(old_path, new_path, name_pos);
  }
  if (error == FsError::kNone) {
    ++tally_.renamed;
    reporter_.Converted(new_path);
    reporter_.Progress(RunPhase::kRenaming, ++rename_steps_);
  } else {
    ReportFailed(old_path, new_path, error);
    if (journal_ != nullptr) {
      // The folder text ends before the separator that precedes the name.
      journal_->Failed(std::u16string_view(old_path, name_pos - 1),
                       {std::u16string_view(old_path + name_pos), new_name}, error);
    }
  }
}

void ConversionRun::ReportFailed(const char16_t* old_path, const char16_t* new_path,
                                 FsError error) {
  ++tally_.failed;
  reporter_.RenameFailed(old_path, new_path, error);
  reporter_.Progress(RunPhase::kRenaming, ++rename_steps_);
}

}  // namespace hankaku
