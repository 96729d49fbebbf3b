#include "engine/undo.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <string>
#include <unordered_set>

#include "engine/text.h"

namespace hankaku {
namespace {

// Paths of items that are no longer where a path names them: each entry
// maps an item's path to where the item is, and so every path beneath it.
class PathMap {
 public:
  explicit PathMap(char16_t separator) : separator_(separator) {}

  void Add(std::u16string from, std::u16string to) { map_[std::move(from)] = std::move(to); }

  // `path` with its longest mapped prefix replaced.
  std::u16string Resolve(std::u16string_view path) const {
    for (size_t end = path.size(); !map_.empty();) {
      const auto found = map_.find(std::u16string(path.substr(0, end)));
      if (found != map_.end()) return found->second + std::u16string(path.substr(end));
      if (end == 0 || (end = path.rfind(separator_, end - 1)) == std::u16string_view::npos) break;
    }
    return std::u16string(path);
  }

 private:
  const char16_t separator_;
  std::map<std::u16string, std::u16string> map_;
};

// What an undo would see if its renames were made: renamed items are at
// their old paths, and paths beneath a renamed folder lead to where that
// folder still is on disk.
class PreviewFileSystem final : public FileSystem {
 public:
  explicit PreviewFileSystem(FileSystem& real) : real_(real), moved_(real.syntax().separator) {}

  PathSyntax syntax() const override { return real_.syntax(); }
  FsError ListFolder(const char16_t* path, FolderVisitor& visitor) override {
    return real_.ListFolder(moved_.Resolve(path).c_str(), visitor);
  }
  FsError Rename(const char16_t* from, const char16_t* to, size_t name_pos) override {
    if (!Exists(from)) return FsError::kNotFound;
    if (Exists(to)) return FsError::kAlreadyExists;
    // The folder part may resolve to text of another length; the names
    // stay as they are.
    const std::u16string was = moved_.Resolve(from);
    const std::u16string to_path = moved_.Resolve(to);
    const size_t name_length = TextLength(to) - name_pos;
    if (const FsError error =
            real_.CheckRename(was.c_str(), to_path.c_str(), to_path.size() - name_length);
        error != FsError::kNone) {
      return error;
    }
    moved_.Add(to, was);
    gone_.insert(from);
    return FsError::kNone;
  }
  bool Exists(const char16_t* path) override {
    return !gone_.contains(path) && real_.Exists(moved_.Resolve(path).c_str());
  }

 private:
  FileSystem& real_;
  PathMap moved_;  // each restored path: where the item still is
  std::unordered_set<std::u16string> gone_;
};

// The text after `path` when `name` is joined to it as the run joins names.
void Join(std::u16string& path, std::u16string_view name, const PathSyntax& syntax) {
  if (syntax.SeparatorAfter(path)) path += syntax.separator;
  path += name;
}

bool IsPlainName(std::u16string_view name, char16_t separator) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(std::u16string{separator, u'/', 0}) == std::u16string_view::npos;
}

// Whether every name of the relative `folder` is one a run could have
// walked through.
bool IsPlainFolder(std::u16string_view folder, char16_t separator) {
  if (folder.empty()) return true;
  for (size_t start = 0;;) {
    const size_t end = folder.find(separator, start);
    const size_t length = end == std::u16string_view::npos ? end : end - start;
    if (!IsPlainName(folder.substr(start, length), separator)) return false;
    if (end == std::u16string_view::npos) return true;
    start = end + 1;
  }
}

size_t Depth(std::u16string_view folder, char16_t separator) {
  return folder.empty() ? 0 : 1 + std::count(folder.begin(), folder.end(), separator);
}

std::u16string FailureKey(std::u16string_view folder, std::u16string_view old_name,
                          std::u16string_view new_name) {
  std::u16string key(folder);
  key.append(1, 0).append(old_name).append(1, 0).append(new_name);
  return key;
}

}  // namespace

UndoTally UndoRun(const Journal& journal, const char16_t* folder, FileSystem& real_fs,
                  UndoReporter& reporter, bool dry_run) {
  PreviewFileSystem preview(real_fs);
  FileSystem& fs = dry_run ? static_cast<FileSystem&>(preview) : real_fs;
  const PathSyntax syntax = fs.syntax();

  std::set<std::u16string> failed;
  for (const JournalFailure& failure : journal.failures) {
    failed.insert(FailureKey(failure.folder, failure.old_name, failure.new_name));
  }
  std::vector<size_t> order(journal.batches.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return Depth(journal.batches[a].folder, syntax.separator) <
           Depth(journal.batches[b].folder, syntax.separator);
  });

  // Items left with their new names: the paths of their contents lead there.
  PathMap stayed(syntax.separator);
  UndoTally tally;
  std::u16string base, old_path, new_path;
  for (const size_t index : order) {
    const JournalBatch& batch = journal.batches[index];
    base = folder;
    if (!batch.folder.empty()) Join(base, batch.folder, syntax);
    base = stayed.Resolve(base);
    const bool plain_folder = IsPlainFolder(batch.folder, syntax.separator);
    for (auto rename = batch.renames.rbegin(); rename != batch.renames.rend(); ++rename) {
      const auto& [old_name, new_name] = *rename;
      if (failed.contains(FailureKey(batch.folder, old_name, new_name))) continue;
      old_path = base;
      Join(old_path, old_name, syntax);
      new_path = base;
      Join(new_path, new_name, syntax);
      const size_t name_pos = old_path.size() - old_name.size();
      FsError error = FsError::kNone;
      if (!plain_folder || !IsPlainName(old_name, syntax.separator) ||
          !IsPlainName(new_name, syntax.separator)) {
        error = FsError::kInvalidName;
      } else if (std::max(old_path.size(), new_path.size()) >= syntax.capacity) {
        error = FsError::kNameTooLong;
      } else {
        // The no-replace rename refuses an old name in use, whoever holds
        // it, so an item whose old and new names both exist stays as it is.
        error = fs.Rename(new_path.c_str(), old_path.c_str(), name_pos);
        // No new name: never renamed (a run killed before it got here) or
        // renamed back already, which is nothing to do; or gone altogether.
        if (error == FsError::kNotFound && fs.Exists(old_path.c_str())) continue;
      }
      if (error == FsError::kNone) {
        ++tally.restored;
        reporter.Restored(old_path.c_str());
      } else {
        ++tally.not_restored;
        reporter.NotRestored(new_path.c_str(), old_path.c_str(), error);
        if (error != FsError::kNotFound && error != FsError::kInvalidName &&
            error != FsError::kNameTooLong) {
          stayed.Add(old_path, new_path);
        }
      }
    }
  }
  return tally;
}

}  // namespace hankaku
