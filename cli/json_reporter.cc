/*
 * Writes a run or an undo as JSON Lines while passing each event on to the text reporter. During a
 * run a folder's contents are reported before the folder, so objects wait until the final names
 * above them are known; Flush works these out and writes them. What the scan skipped or could not
 * read waits until Finish. An undo goes the other way, folders first, so its objects are written
 * at once, with the earlier path rebuilt from the folders already restored.
 */
#include "cli/json_reporter.h"

#include <algorithm>

#include "cli/json_text.h"

namespace hankaku {
namespace {

// Whether `path` lies beneath the folder at `folder`.
bool Beneath(std::u16string_view path, std::u16string_view folder, char16_t separator) {
  // The separator test keeps "/a/bc" from counting as beneath "/a/b"; the size test comes first so
  // that the index stays in range.
  return path.size() > folder.size() && path.starts_with(folder) &&
         path[folder.size()] == separator;
}

void AppendReasonKey(std::u16string_view reason, std::u16string& line) {
  AppendJsonKey(u"reason", line);
  AppendJsonString(reason, line);
}

void AppendReasonKey(FsError why, std::u16string& line) {
  std::u16string reason;
  AppendReason(why, reason);
  AppendReasonKey(reason, line);
}

// The summary object's first keys.
std::u16string SummaryStart(bool dry_run) {
  // The object is left open: the caller adds its own keys and the closing brace.
  std::u16string line = u"{";
  AppendJsonKey(u"type", line);
  AppendJsonString(u"summary", line);
  AppendJsonBool(u"dry_run", dry_run, line);
  return line;
}

}  // namespace

JsonRunReporter::JsonRunReporter(Console& console, CliReporter& text, const PathSyntax& syntax,
                                 std::u16string_view folder)
    : console_(console),
      text_(text),
      syntax_(syntax),
      names_at_(folder.size() + (syntax.SeparatorAfter(folder) ? 1 : 0)) {}

void JsonRunReporter::Renamed(const char16_t* old_path, const char16_t* new_path) {
  text_.Converted(new_path);
  Add({Status::kRenamed, FsError::kNone, old_path, new_path, {}});
}

void JsonRunReporter::RenameFailed(const char16_t* old_path, const char16_t* new_path,
                                   FsError why) {
  text_.RenameFailed(old_path, new_path, why);
  // The item stays under its old name, so the path it was meant to get is not kept.
  Add({Status::kFailed, why, old_path, {}, {}});
}

void JsonRunReporter::Skipped(std::u16string_view folder, std::u16string_view name) {
  text_.Skipped(folder, name);
  std::u16string path(folder);
  if (syntax_.SeparatorAfter(path)) path.push_back(syntax_.separator);
  path += name;
  // Indices are sorted instead of the items, so Finish still writes these in the order the scan
  // met them. Their final path starts as the path itself and stands unless Moved changes it.
  scan_by_path_.push_back(scan_.size());
  scan_.push_back({Status::kSkipped, FsError::kNone, path, {}, path});
}

void JsonRunReporter::FolderUnreadable(const char16_t* path, FsError why) {
  text_.FolderUnreadable(path, why);
  scan_by_path_.push_back(scan_.size());
  scan_.push_back({Status::kUnreadable, why, path, {}, path});
}

void JsonRunReporter::Progress(RunPhase phase, uint64_t items) { text_.Progress(phase, items); }

// With FOLDER "/f" names start at 3, so "/f/A/x" gives "A"; without a further separator the rest
// of the path is the name.
std::u16string_view JsonRunReporter::TopName(std::u16string_view path) const {
  const size_t end = path.find(syntax_.separator, names_at_);
  return path.substr(names_at_, end == std::u16string_view::npos ? end : end - names_at_);
}

void JsonRunReporter::Add(Item item) {
  // What waits lies in one child of FOLDER; an item in another means that
  // child is done, renamed or not.
  if (!waiting_.empty() && TopName(waiting_.back().path) != TopName(item.path)) Flush();
  // Read before the move below empties `item`. A child of FOLDER itself comes after its contents,
  // so no later rename changes what waits.
  const bool top = item.path.find(syntax_.separator, names_at_) == std::u16string::npos;
  waiting_.push_back(std::move(item));
  if (top) Flush();
}

void JsonRunReporter::Flush() {
  // Sorted once, so every scan item must be in before the first flush; Moved's binary search
  // relies on this order.
  if (!scan_sorted_) {
    std::sort(scan_by_path_.begin(), scan_by_path_.end(),
              [this](size_t a, size_t b) { return scan_[a].path < scan_[b].path; });
    scan_sorted_ = true;
  }
  // Walked back, the objects give each folder before its contents: the
  // stack holds the renamed folders above the item at hand, deepest last.
  std::vector<const Item*> above;
  for (auto item = waiting_.rbegin(); item != waiting_.rend(); ++item) {
    const std::u16string& source = item->status == Status::kRenamed ? item->source : item->path;
    while (!above.empty() && !Beneath(source, above.back()->path, syntax_.separator)) {
      above.pop_back();
    }
    // Say "/f/A/x" became "/f/A/y", then "/f/A" became "/f/B". Walked back, the folder gets "/f/B"
    // and is pushed; "/f/A/y" lies beneath its old path, so its final path is "/f/B" plus "/y".
    item->final =
        above.empty() ? source : above.back()->final + source.substr(above.back()->path.size());
    if (item->status == Status::kRenamed) {
      above.push_back(&*item);
      Moved(*item);
    }
  }
  for (const Item& item : waiting_) Write(item);
  waiting_.clear();
}

// Gives the scan items at or beneath a renamed folder their new final path. The search starts at
// the first path not less than the folder's, and paths sharing that prefix follow in one stretch.
void JsonRunReporter::Moved(const Item& folder) {
  const auto first = std::lower_bound(
      scan_by_path_.begin(), scan_by_path_.end(), folder.path,
      [this](size_t place, const std::u16string& path) { return scan_[place].path < path; });
  for (auto place = first; place != scan_by_path_.end(); ++place) {
    Item& item = scan_[*place];
    if (!item.path.starts_with(folder.path)) break;
    // "/f/A-b" shares the prefix "/f/A" and sorts before "/f/A/x", so a mere neighbour is passed
    // over, not taken as the end.
    if (item.path.size() != folder.path.size() &&
        !Beneath(item.path, folder.path, syntax_.separator)) {
      continue;
    }
    // Walked back, a deeper folder comes after the ones above it, and so
    // has the last word.
    item.final = folder.final + item.path.substr(folder.path.size());
  }
}

// Must come after the last rename: flushing first lets the last folders still move scan items,
// which are written only here.
void JsonRunReporter::Finish() {
  Flush();
  for (const Item& item : scan_) Write(item);
  scan_ = {};
  scan_by_path_ = {};
}

void JsonRunReporter::Write(const Item& item) {
  static constexpr std::u16string_view kStatus[] = {u"renamed", u"failed", u"skipped",
                                                    u"unreadable"};
  line_.assign(u"{");
  AppendJsonKey(u"type", line_);
  AppendJsonString(u"item", line_);
  AppendJsonKey(u"status", line_);
  // Indexed by the enum's value, so the names above must keep the order of Status.
  AppendJsonString(kStatus[static_cast<int>(item.status)], line_);
  AppendJsonKey(u"path", line_);
  AppendJsonPath(item.path, console_.surrogates(), line_);
  AppendJsonKey(u"final", line_);
  AppendJsonPath(item.final, console_.surrogates(), line_);
  // The scan skips an item whose path would not fit, whatever its name.
  if (item.status == Status::kSkipped) {
    AppendReasonKey(u"path too long", line_);
  } else if (item.status != Status::kRenamed) {
    AppendReasonKey(item.why, line_);
  }
  line_.append(u"}\n");
  console_.Out(line_);
}

void JsonUndoReporter::Restored(const char16_t* new_path, const char16_t* old_path) {
  text_.Restored(new_path, old_path);
  std::u16string before = Before(new_path);
  const std::u16string after = old_path;
  Write(true, before, &after, FsError::kNone);
  // Keyed by the restored path, since items inside the folder are reported under it from now on.
  restored_.emplace(after, std::move(before));
}

void JsonUndoReporter::NotRestored(const char16_t* new_path, const char16_t* old_path,
                                   FsError why) {
  text_.NotRestored(new_path, old_path, why);
  const std::u16string stays = new_path;
  // An item that was not found has no final path, written as null; otherwise it remains where it
  // was.
  Write(false, Before(new_path), why == FsError::kNotFound ? nullptr : &stays, why);
}

// Gives the path as it was before the undo began. After "/f/B" went back to "/f/A", "/f/A/y" finds
// "/f/A" and yields "/f/B/y". The nearest restored folder is enough, as its stored path already
// accounts for those above it.
std::u16string JsonUndoReporter::Before(std::u16string_view path) const {
  for (size_t end = path.rfind(syntax_.separator); end != std::u16string_view::npos && end > 0;
       end = path.rfind(syntax_.separator, end - 1)) {
    const auto found = restored_.find(std::u16string(path.substr(0, end)));
    if (found != restored_.end()) return found->second + std::u16string(path.substr(end));
  }
  return std::u16string(path);
}

void JsonUndoReporter::Write(bool restored, std::u16string_view before, const std::u16string* after,
                             FsError why) {
  line_.assign(u"{");
  AppendJsonKey(u"type", line_);
  AppendJsonString(u"item", line_);
  AppendJsonKey(u"status", line_);
  AppendJsonString(restored ? u"restored" : u"not_restored", line_);
  AppendJsonKey(u"path", line_);
  AppendJsonPath(before, console_.surrogates(), line_);
  AppendJsonKey(u"final", line_);
  if (after != nullptr) {
    AppendJsonPath(*after, console_.surrogates(), line_);
  } else {
    line_.append(u"null");
  }
  if (!restored) AppendReasonKey(why, line_);
  line_.append(u"}\n");
  console_.Out(line_);
}

void WriteJsonRunSummary(Console& console, bool dry_run, const RunTally& tally,
                         std::u16string_view ended, std::u16string_view undo_command) {
  std::u16string line = SummaryStart(dry_run);
  AppendJsonNumber(u"renamed", tally.renamed, line);
  AppendJsonNumber(u"failed", tally.failed, line);
  AppendJsonNumber(u"skipped", tally.skipped, line);
  AppendJsonKey(u"ended", line);
  AppendJsonString(ended, line);
  AppendJsonKey(u"undo", line);
  // An empty command becomes null, so a reader can tell that there is none to run.
  if (undo_command.empty()) {
    line.append(u"null");
  } else {
    AppendJsonString(undo_command, line);
  }
  line.append(u"}\n");
  console.Out(line);
}

void WriteJsonUndoSummary(Console& console, bool dry_run, const UndoTally& tally) {
  std::u16string line = SummaryStart(dry_run);
  AppendJsonNumber(u"restored", tally.restored, line);
  AppendJsonNumber(u"not_restored", tally.not_restored, line);
  line.append(u"}\n");
  console.Out(line);
}

}  // namespace hankaku
