// An in-memory file system for engine tests: listings in exactly the order
// items were added (folders and files mixed as a test likes), renames that
// fail on request, and a hook to change the tree between scan and renames.
// A run's threads share it, one call at a time.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/file_system.h"
#include "tests/census.h"

namespace hankaku {

class FakeFileSystem final : public FileSystem {
 public:
  explicit FakeFileSystem(PathSyntax syntax = PathSyntax{u'/', 4096, false});

  // Adds an item beneath an existing folder, or a top-level folder. Paths
  // are in the fake's syntax; runs of separators count as one.
  void AddFolder(std::u16string_view path);
  void AddFile(std::u16string_view path, std::string content = {});
  void AddLink(std::u16string_view path, bool to_folder);
  void Remove(std::u16string_view path);

  // Every rename of `path` fails with `error`.
  void FailRenamesOf(std::u16string_view path, FsError error);
  // The same, and CheckRename sees it coming.
  void RefuseRenamesOf(std::u16string_view path, FsError error);
  void FailListingOf(std::u16string_view path, FsError error);
  // Runs once, just before the first rename is attempted.
  void BeforeFirstRename(std::function<void(FakeFileSystem&)> hook);

  // Every path beneath `root`, sorted, folders marked with a trailing
  // separator.
  std::vector<std::u16string> Tree(std::u16string_view root) const;
  // The multiset of file contents, sorted.
  std::vector<std::string> Contents() const;
  // The number of items beneath `root` and the multiset of their contents.
  Census TakeCensus(std::u16string_view root) const;
  const std::vector<std::u16string>& listed_folders() const { return listed_; }
  int renames_attempted() const { return renames_attempted_; }

  PathSyntax syntax() const override { return syntax_; }
  FsError ListFolder(const char16_t* path, FolderVisitor& visitor) override;
  FsError Rename(const char16_t* from, const char16_t* to, size_t name_pos) override;
  bool Exists(const char16_t* path) override;
  FsError CheckRename(const char16_t* from, const char16_t* to, size_t name_pos) override;
  std::unique_ptr<FileSystem> ForWorker(unsigned workers) override;

 private:
  enum class Kind { kFolder, kFile, kFolderLink, kFileLink };
  struct Node {
    Kind kind;
    std::string content;
    std::vector<std::u16string> children;  // names in listing order
  };

  std::u16string Normalize(std::u16string_view path) const;
  std::u16string ParentOf(const std::u16string& path) const;
  void Add(std::u16string_view path, Node node);

  // Held for each call of the FileSystem interface; the hook may call back.
  std::recursive_mutex mutex_;
  PathSyntax syntax_;
  std::map<std::u16string, Node> nodes_;
  std::map<std::u16string, FsError> failing_renames_;
  std::map<std::u16string, FsError> failing_listings_;
  std::map<std::u16string, FsError> refused_renames_;
  std::function<void(FakeFileSystem&)> before_first_rename_;
  std::vector<std::u16string> listed_;
  int renames_attempted_ = 0;
};

}  // namespace hankaku
