// Reports a run on the console: each new path on standard output, each
// failure on standard error, and the progress of a long run when standard
// error is a terminal.
#pragma once

#include <chrono>
#include <string>

#include "cli/console.h"
#include "engine/reporter.h"

namespace hankaku {

class CliReporter final : public Reporter {
 public:
  CliReporter(Console& console, bool quiet, bool dry_run);

  void Converted(const char16_t* new_path) override;
  void RenameFailed(const char16_t* old_path, const char16_t* new_path, FsError why) override;
  void Skipped(std::u16string_view folder, std::u16string_view name) override;
  void FolderUnreadable(const char16_t* path, FsError why) override;
  void Progress(RunPhase phase, uint64_t items) override;

  // A line on standard error, after clearing the progress line.
  void Error(std::u16string_view message);
  // Removes the progress line, if one is shown.
  void EndProgress();

 private:
  Console& console_;
  const bool quiet_;
  const bool dry_run_;
  const bool show_progress_;
  bool progress_shown_ = false;
  std::chrono::steady_clock::time_point next_redraw_;
  std::u16string line_;
};

// Text of a number, for messages.
std::u16string Number(uint64_t value);

}  // namespace hankaku
