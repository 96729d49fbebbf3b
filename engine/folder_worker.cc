#include "engine/folder_worker.h"

#include "engine/entry_list.h"

namespace hankaku {

FolderWorker::FolderWorker(FileSystem& fs, RunControl& control)
    : fs_(fs),
      control_(control),
      syntax_(fs.syntax()),
      path_(syntax_),
      new_path_(syntax_),
      listing_(control.options()) {
  new_name_.reserve(syntax_.capacity);
  // Every folder name takes at least two units with its separator, so the
  // chain of a path never outgrows this, and building one never allocates.
  ancestors_.reserve(syntax_.capacity / 2 + 1);
  written_.reserve(syntax_.capacity / 2 + 1);
}

size_t FolderWorker::WritePaths(const EntryList& list) {
  if (paths_of_ != &list) {
    paths_length_ = WritePath(list);
    new_path_.Assign(path_.view());
    paths_of_ = &list;
  }
  return paths_length_;
}

size_t FolderWorker::WritePath(const EntryList& list) {
  paths_of_ = nullptr;
  // The path still holds the text of the folders that the last one began
  // with: only the folders beneath the deepest of them are looked up and
  // written, mostly the last few of a deep path.
  ancestors_.clear();
  const EntryList* at = &list;
  while (at != nullptr && !(at->depth < written_.size() && written_[at->depth].list == at)) {
    ancestors_.push_back(at);
    at = at->parent;
  }
  written_.resize(at == nullptr ? 0 : at->depth + 1u);
  path_.Cut(written_.empty() ? 0 : written_.back().end);
  for (auto it = ancestors_.rbegin(); it != ancestors_.rend(); ++it) {
    if (written_.empty()) {
      path_.Assign((*it)->name.view());  // the chosen folder's whole text
    } else {
      path_.Join((*it)->name.view());
    }
    written_.push_back({*it, path_.size()});
  }
  return path_.size();
}

std::u16string_view FolderWorker::ParentPath() const {
  if (written_.size() < 2) return {};
  return path_.view().substr(0, written_[written_.size() - 2].end);
}

}  // namespace hankaku
