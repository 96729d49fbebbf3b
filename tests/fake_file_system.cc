/*
 * Keeps a tree as one sorted map from normalized path to node, while each folder node also holds
 * its children's names in the order they were added. Adding, removing and renaming must therefore
 * change both the map and the parent's list. The interface calls take the lock, check the folder
 * reference, and then look up injected errors or touch the tree. The methods that set up or
 * inspect the tree take no lock, so they belong before or after the threads run, or in the rename
 * hook, which runs under the lock Rename holds.
 */
#include "tests/fake_file_system.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace hankaku {

FakeFileSystem::FakeFileSystem(PathSyntax syntax) : syntax_(syntax) {}

// Gives each item one spelling, since map keys are compared as plain strings: with '/', "/r//a/"
// becomes "/r/a". A lone separator stays as it is.
std::u16string FakeFileSystem::Normalize(std::u16string_view path) const {
  std::u16string result;
  for (char16_t unit : path) {
    if (unit == syntax_.separator && !result.empty() && result.back() == unit) continue;
    result.push_back(unit);
  }
  if (result.size() > 1 && result.back() == syntax_.separator) result.pop_back();
  return result;
}

// Expects a normalized path. "/r/a" gives "/r", while "/r" gives the empty string, which Add looks
// up like any other parent.
std::u16string FakeFileSystem::ParentOf(const std::u16string& path) const {
  const size_t separator = path.rfind(syntax_.separator);
  return separator == std::u16string::npos ? std::u16string() : path.substr(0, separator);
}

void FakeFileSystem::Add(std::u16string_view path, Node node) {
  const std::u16string key = Normalize(path);
  if (nodes_.contains(key)) throw std::logic_error("fake: item exists");
  const auto parent = nodes_.find(ParentOf(key));
  // An item whose parent is not in the map is still stored, but no folder lists it; a top-level
  // folder gets in this way. Both throws come before the first change, so a refused Add leaves the
  // tree as it was.
  if (parent != nodes_.end()) {
    if (parent->second.kind != Kind::kFolder) throw std::logic_error("fake: parent not a folder");
    parent->second.children.push_back(key.substr(key.rfind(syntax_.separator) + 1));
  }
  nodes_.emplace(key, std::move(node));
}

void FakeFileSystem::AddFolder(std::u16string_view path) { Add(path, Node{Kind::kFolder, {}, {}}); }

void FakeFileSystem::AddFile(std::u16string_view path, std::string content) {
  Add(path, Node{Kind::kFile, std::move(content), {}});
}

void FakeFileSystem::AddLink(std::u16string_view path, bool to_folder) {
  Add(path, Node{to_folder ? Kind::kFolderLink : Kind::kFileLink, {}, {}});
}

void FakeFileSystem::Remove(std::u16string_view path) {
  const std::u16string key = Normalize(path);
  // The separator at the end keeps siblings apart: removing "/r/a" takes "/r/a/x" but not "/r/ab".
  const std::u16string prefix = key + syntax_.separator;
  std::erase_if(nodes_, [&](const auto& node) {
    return node.first == key || node.first.starts_with(prefix);
  });
  if (auto parent = nodes_.find(ParentOf(key)); parent != nodes_.end()) {
    std::erase(parent->second.children, key.substr(key.rfind(syntax_.separator) + 1));
  }
}

void FakeFileSystem::FailRenamesOf(std::u16string_view path, FsError error) {
  // The error belongs to the path, not to the item. Once a folder above it is renamed, the item
  // has another key and the entry no longer matches, so name the path the item has when its own
  // rename is tried.
  failing_renames_[Normalize(path)] = error;
}

void FakeFileSystem::RefuseRenamesOf(std::u16string_view path, FsError error) {
  // Rename reads one map and CheckRename the other, so the error has to be in both.
  FailRenamesOf(path, error);
  refused_renames_[Normalize(path)] = error;
}

void FakeFileSystem::FailListingOf(std::u16string_view path, FsError error) {
  failing_listings_[Normalize(path)] = error;
}

void FakeFileSystem::BeforeFirstRename(std::function<void(FakeFileSystem&)> hook) {
  before_first_rename_ = std::move(hook);
}

std::vector<std::u16string> FakeFileSystem::Tree(std::u16string_view root) const {
  const std::u16string prefix = Normalize(root) + syntax_.separator;
  std::vector<std::u16string> paths;
  for (const auto& [path, node] : nodes_) {
    if (!path.starts_with(prefix)) continue;
    paths.push_back(path.substr(prefix.size()));
    // Added after the map has set the order, so a folder "a" comes before "a.txt" even though "a/"
    // would sort after it.
    if (node.kind == Kind::kFolder) paths.back().push_back(syntax_.separator);
  }
  return paths;  // the map keeps them sorted
}

std::vector<std::string> FakeFileSystem::Contents() const {
  std::vector<std::string> contents;
  for (const auto& [path, node] : nodes_) {
    if (node.kind == Kind::kFile) contents.push_back(node.content);
  }
  // Sorting makes the result independent of paths, so it compares equal before and after renames.
  std::sort(contents.begin(), contents.end());
  return contents;
}

Census FakeFileSystem::TakeCensus(std::u16string_view root) const {
  const std::u16string prefix = Normalize(root) + syntax_.separator;
  Census census;
  for (const auto& [path, node] : nodes_) {
    if (!path.starts_with(prefix)) continue;
    if (node.kind == Kind::kFile) {
      census.CountFile(node.content);
    } else {
      census.CountItem();
    }
  }
  return census;
}

void FakeFileSystem::CheckIn(FolderRef in, std::u16string_view path) const {
  if (in.kept == kNotKept) return;
  if (in.kept >= kept_.size()) throw std::logic_error("fake: a folder it never kept");
  const Kept& kept = kept_[in.kept];
  if (kept.released) throw std::logic_error("fake: a kept folder already released");
  // Compared as written, without normalizing: the reference must spell the path just as the
  // ListFolder call did.
  if (in.path != kept.path) throw std::logic_error("fake: a kept folder by another path");
  if (ParentOf(Normalize(path)) != Normalize(in.path)) {
    throw std::logic_error("fake: an item outside the kept folder named");
  }
}

size_t FakeFileSystem::folders_still_kept() const {
  return static_cast<size_t>(
      std::count_if(kept_.begin(), kept_.end(), [](const Kept& kept) { return !kept.released; }));
}

ListedFolder FakeFileSystem::ListFolder(const char16_t* path, FolderRef in,
                                        FolderVisitor& visitor) {
  const std::lock_guard lock(mutex_);
  CheckIn(in, path);
  if (in.kept != kNotKept) ++listings_in_kept_;
  const std::u16string key = Normalize(path);
  // Recorded before any error is returned, so failed listings count as listed too.
  listed_.push_back(key);
  if (auto failing = failing_listings_.find(key); failing != failing_listings_.end()) {
    return {failing->second};
  }
  const auto folder = nodes_.find(key);
  if (folder == nodes_.end()) return {FsError::kNotFound};
  if (folder->second.kind != Kind::kFolder) return {FsError::kNotAFolder};
  visitor.Visit(FolderItem{u".", true, false});
  visitor.Visit(FolderItem{u"..", true, false});
  // Walks the node's own list, so a visitor must not add or remove items in this folder while it
  // is visited.
  for (const std::u16string& name : folder->second.children) {
    const Kind kind = nodes_.at(key + syntax_.separator + name).kind;
    visitor.Visit(FolderItem{name, kind == Kind::kFolder || kind == Kind::kFolderLink,
                             kind == Kind::kFolderLink || kind == Kind::kFileLink});
  }
  if (!visitor.KeepFolder()) return {FsError::kNone};
  // The index serves as the folder's identifier. Entries are marked released but not erased, so
  // earlier identifiers stay valid.
  kept_.push_back(Kept{path});
  return {FsError::kNone, static_cast<KeptFolder>(kept_.size() - 1)};
}

void FakeFileSystem::ReleaseFolder(KeptFolder kept) {
  const std::lock_guard lock(mutex_);
  if (kept >= kept_.size()) throw std::logic_error("fake: releases a folder it never kept");
  if (std::exchange(kept_[kept].released, true)) {
    throw std::logic_error("fake: releases a kept folder twice");
  }
}

FsError FakeFileSystem::Rename(FolderRef in, const char16_t* from, const char16_t* to,
                               size_t name_pos) {
  const std::lock_guard lock(mutex_);
  CheckIn(in, from);
  if (in.kept != kNotKept) ++renames_in_kept_;
  // The hook is cleared before it is called, so a rename made inside it does not start it again.
  // It runs ahead of the lookups below, which see its changes.
  if (before_first_rename_) std::exchange(before_first_rename_, nullptr)(*this);
  ++renames_attempted_;
  const std::u16string old_key = Normalize(from);
  const std::u16string new_key = Normalize(to);
  // For "/r/a" to "/r/b", name_pos is 3: both begin with "/r/" and the rest is a bare name. It
  // must be at least 1, as the unit before it is read. Comparing parents also rejects a target
  // such as "/r/b/c".
  if (std::u16string_view(from, name_pos) != std::u16string_view(to, name_pos) ||
      from[name_pos - 1] != syntax_.separator ||
      std::u16string_view(from + name_pos).find(syntax_.separator) != std::u16string_view::npos ||
      ParentOf(old_key) != ParentOf(new_key)) {
    throw std::logic_error("fake: not a rename in place");
  }
  // An injected error wins over the state of the tree, even if the item is missing.
  if (auto failing = failing_renames_.find(old_key); failing != failing_renames_.end()) {
    return failing->second;
  }
  if (!nodes_.contains(old_key)) return FsError::kNotFound;
  // This also answers a rename of an item to its own name.
  if (nodes_.contains(new_key)) return FsError::kAlreadyExists;

  // Move the item and everything beneath it.
  const std::u16string old_prefix = old_key + syntax_.separator;
  std::map<std::u16string, Node> moved;
  for (auto it = nodes_.begin(); it != nodes_.end();) {
    if (it->first == old_key || it->first.starts_with(old_prefix)) {
      // Swaps the leading part of the key: moving "/r/a" to "/r/b" turns "/r/a/x" into "/r/b/x".
      // The children lists hold bare names, so those of moved folders need no change.
      moved.emplace(new_key + it->first.substr(old_key.size()), std::move(it->second));
      it = nodes_.erase(it);
    } else {
      ++it;
    }
  }
  nodes_.merge(moved);
  if (auto parent = nodes_.find(ParentOf(old_key)); parent != nodes_.end()) {
    // The new name takes the old one's place, so the listing order survives the rename.
    auto& names = parent->second.children;
    *std::find(names.begin(), names.end(), old_key.substr(old_key.rfind(syntax_.separator) + 1)) =
        new_key.substr(new_key.rfind(syntax_.separator) + 1);
  }
  return FsError::kNone;
}

bool FakeFileSystem::Exists(FolderRef in, const char16_t* path) {
  const std::lock_guard lock(mutex_);
  CheckIn(in, path);
  return nodes_.contains(Normalize(path));
}

std::unique_ptr<FileSystem> FakeFileSystem::ForWorker(unsigned /*workers*/) {
  // Every thread reaches the one tree, and its kept folders, through a view
  // with no state.
  class Shared final : public FileSystem {
   public:
    explicit Shared(FakeFileSystem& fake) : fake_(fake) {}
    PathSyntax syntax() const override { return fake_.syntax(); }
    ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override {
      return fake_.ListFolder(path, in, visitor);
    }
    FsError Rename(FolderRef in, const char16_t* from, const char16_t* to,
                   size_t name_pos) override {
      return fake_.Rename(in, from, to, name_pos);
    }
    bool Exists(FolderRef in, const char16_t* path) override { return fake_.Exists(in, path); }
    FsError CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                        size_t name_pos) override {
      return fake_.CheckRename(in, from, to, name_pos);
    }
    void ReleaseFolder(KeptFolder kept) override { fake_.ReleaseFolder(kept); }

   private:
    // Not owned: the fake must outlive each view made from it.
    FakeFileSystem& fake_;
  };
  return std::make_unique<Shared>(*this);
}

// Reports just what RefuseRenamesOf set. A missing item, a taken name or an error from
// FailRenamesOf alone gives kNone here and shows up in Rename.
FsError FakeFileSystem::CheckRename(FolderRef in, const char16_t* from, const char16_t*, size_t) {
  const std::lock_guard lock(mutex_);
  CheckIn(in, from);
  const auto refused = refused_renames_.find(Normalize(from));
  return refused == refused_renames_.end() ? FsError::kNone : refused->second;
}

}  // namespace hankaku
