#include "engine/conversion_run.h"

#include "engine/convert_name.h"
#include "engine/entry_list.h"

namespace hankaku {

void Listing::Visit(const FolderItem& item) {
  items_.push_back(Item{arena_.CopyText(item.name), static_cast<uint32_t>(item.name.size()),
                        item.is_folder, item.is_link});
}

ConversionRun::ConversionRun(FileSystem& fs, Reporter& reporter, const std::atomic<bool>* stop)
    : fs_(fs),
      reporter_(reporter),
      syntax_(fs.syntax()),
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
  // made here, each in place of a copy that did not convert.
  plan_text_.clear();
  plan_starts_.clear();
  plan_entries_.clear();
  for (Entry* entry = list.First(); entry != nullptr; entry = list.Next()) {
    const std::u16string_view name(entry->name);
    const size_t start = plan_text_.size();
    plan_text_.append(name).push_back(0);
    if (ConvertName(plan_text_.data() + start)) {
      plan_starts_.push_back(start);
      plan_entries_.push_back(entry);
    } else {
      plan_text_.resize(start);
    }
  }
  plan_.clear();
  for (size_t i = 0; i < plan_starts_.size(); ++i) {
    const std::u16string_view old_name(plan_entries_[i]->name);
    plan_.push_back(
        {old_name, std::u16string_view(plan_text_.data() + plan_starts_[i], old_name.size())});
  }
  if (plan_.empty()) return true;
  journal_error_ = journal_->Planned(std::u16string_view(folder, length), plan_);
  return journal_error_ == FsError::kNone;
}

void ConversionRun::RenameItem(const char16_t* old_path, const char16_t* new_path,
                               size_t name_pos) {
  if (StopRequested()) return;
  // "．" and "．．" convert to names that mean this folder and its parent;
  // they are never handed to the file system.
  const std::u16string_view new_name(new_path + name_pos);
  const FsError error = (new_name == u"." || new_name == u"..")
                            ? FsError::kInvalidName
                            : fs_.Rename(old_path, new_path, name_pos);
  if (error == FsError::kNone) {
    ++tally_.renamed;
    reporter_.Converted(new_path);
  } else {
    ++tally_.failed;
    reporter_.RenameFailed(old_path, new_path, error);
    if (journal_ != nullptr) {
      // The folder text ends before the separator that precedes the name.
      journal_->Failed(std::u16string_view(old_path, name_pos - 1),
                       {std::u16string_view(old_path + name_pos), new_name}, error);
    }
  }
  reporter_.Progress(RunPhase::kRenaming, ++rename_steps_);
}

}  // namespace hankaku
