#include "engine/folder_worker.h"

#include "engine/entry_list.h"
#include "engine/text.h"

namespace hankaku {

FolderWorker::FolderWorker(FileSystem& fs, RunControl& control)
    : fs_(fs),
      control_(control),
      syntax_(fs.syntax()),
      path_(syntax_.capacity, u'\0'),
      new_path_(syntax_.capacity, u'\0'),
      listing_(arena_) {
  new_name_.reserve(syntax_.capacity);
  // Every folder name takes at least two units with its separator, so the
  // chain of a path never outgrows this, and building one never allocates.
  ancestors_.reserve(syntax_.capacity / 2 + 1);
  written_.reserve(syntax_.capacity / 2 + 1);
}

size_t FolderWorker::AppendSeparator(char16_t* path, size_t length) const {
  if (!syntax_.SeparatorAfter(std::u16string_view(path, length))) return length;
  path[length] = syntax_.separator;
  return length + 1;
}

size_t FolderWorker::WritePaths(const EntryList& list) {
  if (paths_of_ != &list) {
    paths_length_ = WritePath(list);
    std::char_traits<char16_t>::copy(new_path_.data(), path_.data(), paths_length_ + 1);
    paths_of_ = &list;
  }
  return paths_length_;
}

size_t FolderWorker::WritePath(const EntryList& list) {
  paths_of_ = nullptr;
  // The buffer still holds the text of the folders that the last path began
  // with, up to where the callers wrote after it: only the folders beneath
  // the deepest of them are looked up and written, mostly the last few of a
  // deep path.
  ancestors_.clear();
  const EntryList* at = &list;
  while (at != nullptr && !(at->depth < written_.size() && written_[at->depth].list == at)) {
    ancestors_.push_back(at);
    at = at->parent;
  }
  written_.resize(at == nullptr ? 0 : at->depth + 1u);
  size_t length = written_.empty() ? 0 : written_.back().end;
  for (auto it = ancestors_.rbegin(); it != ancestors_.rend(); ++it) {
    if (!written_.empty()) length = AppendSeparator(path_.data(), length);
    const std::u16string_view name = (*it)->name;
    WriteText(path_.data() + length, name);
    length += name.size();
    written_.push_back({*it, length});
  }
  path_[length] = 0;
  return length;
}

std::u16string_view FolderWorker::ParentPath() const {
  if (written_.size() < 2) return {};
  return std::u16string_view(path_.data(), written_[written_.size() - 2].end);
}

}  // namespace hankaku
