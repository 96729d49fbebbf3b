// What a conversion run shows in the dialog: the new path of each renamed
// item as a line of the result list, and a message box for each item that
// should have been renamed and was not. Unreadable folders pass in silence.
#pragma once

#include <atomic>

#include "engine/reporter.h"

class DialogReporter final : public hankaku::Reporter {
 public:
  // Once `exiting` reads true (Exit was pressed while a box was open), no
  // further box is shown.
  explicit DialogReporter(const std::atomic<bool>& exiting) : exiting_(exiting) {}

  void Converted(const char16_t* new_path) override;
  void RenameFailed(const char16_t* old_path, const char16_t* new_path,
                    hankaku::FsError why) override;
  // Only an item whose own name converts; a folder that is skipped for its
  // contents alone is like an unreadable one.
  void Skipped(std::u16string_view folder, std::u16string_view name) override;
  void FolderUnreadable(const char16_t*, hankaku::FsError) override {}

 private:
  // The box: its caption is the old path, its text the new one.
  void ShowNotConverted(const char16_t* old_path, const char16_t* new_path) const;

  const std::atomic<bool>& exiting_;
};
