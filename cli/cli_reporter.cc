#include "cli/cli_reporter.h"

#include "platform/system_error_text.h"

namespace hankaku {
namespace {

// A few redraws a second are enough for a person and cost nothing; the new
// paths go out as often, so what is printed is never far behind the disk.
constexpr std::chrono::milliseconds kTickInterval{200};

constexpr std::u16string_view kClearLine = u"\r\x1b[K";
constexpr std::u16string_view kPrefix = u"hankaku-cli: ";
// Room for the words of a message around its paths and its reason.
constexpr size_t kMessageWords = 512;

}  // namespace

void AppendReason(FsError why, std::u16string& out) {
  char buffer[256];
  const std::string_view text = why.kind() == FsError::kOther && why.system_code() != 0
                                    ? SystemErrorText(why.system_code(), buffer)
                                    : Describe(why);
  // ASCII: the C locale's words. Unit by unit, as appending a range of
  // another type builds a temporary string.
  for (const char c : text) out.push_back(static_cast<char16_t>(c));
}

void AppendNumber(uint64_t value, std::u16string& out) {
  char16_t digits[20];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char16_t>(u'0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) out.push_back(digits[--count]);
}

std::u16string Number(uint64_t value) {
  std::u16string text;
  AppendNumber(value, text);
  return text;
}

CliReporter::CliReporter(Console& console, const CliOptions& options, size_t path_capacity)
    : console_(console),
      quiet_(options.quiet || options.json),  // standard output is the JSON's
      dry_run_(options.dry_run),
      null_ends_(options.null_ends),
      escape_out_(!options.null_ends && console.OutIsTerminal()),
      show_progress_(console.ErrIsTerminal()) {
  line_.reserve(ShownSize(path_capacity) + 1);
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
  message_.assign(dry_run_ ? u"would fail to rename '" : u"failed to rename '");
  message_.append(old_path).append(u"' to '").append(new_path).append(u"': ");
  AppendReason(why, message_);
  SendMessage();
}

void CliReporter::Skipped(std::u16string_view folder, std::u16string_view name) {
  message_.assign(u"skipped '").append(folder).append(u"' item '").append(name);
  message_.append(u"': path too long");
  SendMessage();
}

void CliReporter::FolderUnreadable(const char16_t* path, FsError why) {
  message_.assign(u"cannot read folder '").append(path).append(u"': ");
  AppendReason(why, message_);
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
    AppendNumber(items, shown_);
    shown_.append(u" items scanned");
  } else {
    AppendNumber(renamed_, shown_);
    shown_.append(dry_run_ ? u" to rename, " : u" renamed, ");
    AppendNumber(failed_, shown_);
    shown_.append(dry_run_ ? u" would fail" : u" failed");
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
