#include "cli/cli_reporter.h"

namespace hankaku {
namespace {

// A few redraws a second are enough for a person and cost nothing.
constexpr std::chrono::milliseconds kRedrawInterval{200};

constexpr std::u16string_view kClearLine = u"\r\x1b[K";

std::u16string Reason(FsError why) {
  const std::string_view text = Describe(why);
  return std::u16string(text.begin(), text.end());  // ASCII
}

}  // namespace

std::u16string Number(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

CliReporter::CliReporter(Console& console, bool quiet, bool dry_run)
    : console_(console),
      quiet_(quiet),
      dry_run_(dry_run),
      show_progress_(console.ErrIsTerminal()) {}

void CliReporter::Converted(const char16_t* new_path) {
  if (quiet_) return;
  EndProgress();
  line_.assign(new_path);
  line_.push_back(u'\n');
  console_.Out(line_);
}

void CliReporter::RenameFailed(const char16_t* old_path, const char16_t* new_path, FsError why) {
  Error(std::u16string(dry_run_ ? u"would fail to rename '" : u"failed to rename '") + old_path +
        u"' to '" + new_path + u"': " + Reason(why));
}

void CliReporter::Skipped(std::u16string_view folder, std::u16string_view name) {
  Error(u"skipped '" + std::u16string(folder) + u"' item '" + std::u16string(name) +
        u"': path too long");
}

void CliReporter::FolderUnreadable(const char16_t* path, FsError why) {
  Error(u"cannot read folder '" + std::u16string(path) + u"': " + Reason(why));
}

void CliReporter::Progress(RunPhase phase, uint64_t items) {
  if (!show_progress_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_redraw_) return;
  next_redraw_ = now + kRedrawInterval;
  const std::u16string_view what = phase == RunPhase::kScanning ? u" items scanned"
                                   : dry_run_                   ? u" items checked"
                                                                : u" items renamed";
  console_.Flush();  // new paths first, so the progress line stays last
  console_.Err(std::u16string(kClearLine) + Number(items) + std::u16string(what));
  console_.Flush();
  progress_shown_ = true;
}

void CliReporter::Error(std::u16string_view message) {
  EndProgress();
  console_.Flush();
  console_.Err(u"hankaku-cli: " + std::u16string(message) + u"\n");
  console_.Flush();
}

void CliReporter::EndProgress() {
  if (!progress_shown_) return;
  console_.Err(kClearLine);
  console_.Flush();
  progress_shown_ = false;
}

}  // namespace hankaku
