#include "cli/cli_reporter.h"

#include "cli/localized.h"

namespace hankaku {
namespace {

// A few redraws a second are enough for a person and cost nothing; the new
// paths go out as often, so what is printed is never far behind the disk.
constexpr std::chrono::milliseconds kTickInterval{200};

constexpr std::u16string_view kClearLine = u"\r\x1b[K";
constexpr std::u16string_view kPrefix = u"hankaku-cli: ";
// Room for the words of a message around its paths and its reason, and for
// those of its reason.
constexpr size_t kMessageWords = 512;
constexpr size_t kReasonWords = 512;

}  // namespace

void AppendNumber(uint64_t value, std::u16string& out) { out.append(Digits(value)); }

std::u16string Number(uint64_t value) { return std::u16string(Digits(value)); }

CliReporter::CliReporter(Console& console, const CliOptions& options, size_t path_capacity)
    : console_(console),
      quiet_(options.quiet || options.json),  // standard output is the JSON's
      dry_run_(options.dry_run),
      null_ends_(options.null_ends),
      escape_out_(!options.null_ends && console.OutIsTerminal()),
      show_progress_(console.ErrIsTerminal()),
      failed_format_(Translate(dry_run_ ? N_("would fail to rename '{1}' to '{2}': {3}")
                                        : N_("failed to rename '{1}' to '{2}': {3}"))),
      // TRANSLATORS: {1} is a folder, {2} the name of an item in it.
      skipped_format_(Translate("skipped '{1}' item '{2}': path too long")),
      unreadable_format_(Translate("cannot read folder '{1}': {2}")),
      // TRANSLATORS: the progress line of a run, as it reads the tree.
      scanned_format_(Translate("{1} items scanned")),
      // TRANSLATORS: the progress line of a run (a dry run), as it renames.
      renaming_format_(Translate(dry_run_ ? N_("{1} to rename, {2} would fail")
                                          : N_("{1} renamed, {2} failed"))) {
  line_.reserve(ShownSize(path_capacity) + 1);
  reason_.reserve(kReasonWords);
  message_.reserve(2 * path_capacity + kMessageWords);
  shown_.reserve(ShownSize(2 * path_capacity + kMessageWords) + kPrefix.size() + 1);
}

void CliReporter::Converted(const char16_t* new_path) {
  ++renamed_;
  if (quiet_) return;
  EndProgress();
  line_.clear();
  if (escape_out_) {
    AppendShown(new_path, console_.surrogates(), line_);
  } else {
    line_.append(new_path);
  }
  line_.push_back(null_ends_ ? u'\0' : u'\n');
  console_.Out(line_);
}

void CliReporter::RenameFailed(const char16_t* old_path, const char16_t* new_path, FsError why) {
  ++failed_;
  reason_.clear();
  reasons_.Append(why, reason_);
  message_.clear();
  AppendFilled(failed_format_, {old_path, new_path, reason_}, message_);
  SendMessage();
}

void CliReporter::Skipped(std::u16string_view folder, std::u16string_view name) {
  message_.clear();
  AppendFilled(skipped_format_, {folder, name}, message_);
  SendMessage();
}

void CliReporter::FolderUnreadable(const char16_t* path, FsError why) {
  reason_.clear();
  reasons_.Append(why, reason_);
  message_.clear();
  AppendFilled(unreadable_format_, {path, reason_}, message_);
  SendMessage();
}

void CliReporter::Progress(RunPhase phase, uint64_t items) {
  // A new phase is shown at once: the renames may be few and quick.
  if (phase == phase_ && ++unclocked_ < kCallsPerClock) return;
  unclocked_ = 0;
  const auto now = std::chrono::steady_clock::now();
  if (now < next_tick_ && phase == phase_) return;
  phase_ = phase;
  next_tick_ = now + kTickInterval;
  console_.Flush();  // new paths first, so the progress line stays last
  if (!show_progress_) return;
  shown_.assign(kClearLine);
  if (phase == RunPhase::kScanning) {
    AppendFilled(scanned_format_, {Digits(items)}, shown_);
  } else {
    AppendFilled(renaming_format_, {Digits(renamed_), Digits(failed_)}, shown_);
  }
  console_.Err(shown_);
  console_.Flush();
  progress_shown_ = true;
}

void CliReporter::Error(std::u16string_view message) {
  EndProgress();
  console_.Flush();
  shown_.assign(kPrefix);
  AppendShown(message, console_.surrogates(), shown_);
  shown_.push_back(u'\n');
  console_.Err(shown_);
  console_.Flush();
}

void CliReporter::EndProgress() {
  if (!progress_shown_) return;
  console_.Err(kClearLine);
  console_.Flush();
  progress_shown_ = false;
}

}  // namespace hankaku
