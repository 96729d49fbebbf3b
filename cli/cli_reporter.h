// Reports a run on the console: each new path on standard output, each
// failure on standard error, and the progress of a long run when standard
// error is a terminal. Every line is built in buffers reserved up front, from
// messages translated up front, so running out of memory during the renames
// loses no line.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "cli/cli_options.h"
#include "cli/console.h"
#include "cli/reasons.h"
#include "engine/reporter.h"

namespace hankaku {

class CliReporter final : public Reporter {
 public:
  // `path_capacity` is the longest path the run builds, in units.
  CliReporter(Console& console, const CliOptions& options, size_t path_capacity);

  void Converted(const char16_t* new_path) override;
  bool ShowsNewPaths() const override { return !quiet_; }
  void RenameFailed(const char16_t* old_path, const char16_t* new_path, FsError why) override;
  void Skipped(std::u16string_view folder, std::u16string_view name) override;
  void FolderUnreadable(const char16_t* path, FsError why) override;
  void Progress(RunPhase phase, uint64_t items) override;

  // A line on standard error, after clearing the progress line, with the
  // control characters of the names in it escaped.
  void Error(std::u16string_view message);
  // Removes the progress line, if one is shown.
  void EndProgress();

 private:
  void SendMessage() { Error(message_); }

  // Progress is called for every item, and reading the clock each time was
  // much of what it cost: the clock is read at one call in this many.
  static constexpr uint32_t kCallsPerClock = 16;

  Console& console_;
  const bool quiet_;
  const bool dry_run_;
  const bool null_ends_;
  // A terminal gets names escaped; a pipe or a file, their exact bytes.
  const bool escape_out_;
  const bool show_progress_;
  bool progress_shown_ = false;
  std::chrono::steady_clock::time_point next_tick_;
  uint32_t unclocked_ = kCallsPerClock - 1;  // calls since the clock was read; the first reads it
  RunPhase phase_ = RunPhase::kScanning;
  uint64_t renamed_ = 0;
  uint64_t failed_ = 0;
  // The messages and the reasons in the user's language, looked up before
  // the run, as a lookup may allocate.
  const LocalizedReasons reasons_;
  const char* const failed_format_;
  const char* const skipped_format_;
  const char* const unreadable_format_;
  const char* const scanned_format_;
  const char* const renaming_format_;
  std::u16string line_;
  std::u16string reason_;
  std::u16string message_;
  std::u16string shown_;
};

void AppendNumber(uint64_t value, std::u16string& out);
// Text of a number, for messages.
std::u16string Number(uint64_t value);

}  // namespace hankaku
