#include "engine/conversion_run.h"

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
  }
  reporter_.Progress(RunPhase::kRenaming, ++rename_steps_);
}

}  // namespace hankaku
