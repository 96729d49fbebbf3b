// An in-memory file system for engine tests: listings in exactly the order
// items were added (folders and files mixed as a test likes), renames that
// fail on request, and a hook to change the tree between scan and renames.
// A run's threads share it, one call at a time.
//
// It keeps every folder whose visitor asks for it, as a platform with kept
// folders does, and holds the engine to their protocol: a call that names a
// kept folder must name one it kept and has not released, by the path it
// was listed as, and an item in it; each kept folder is released once. A
// call that breaks it throws std::logic_error.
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
  // The folders kept in all, and those kept and not released yet.
  size_t folders_kept() const { return kept_.size(); }
  size_t folders_still_kept() const;
  // The renames and listings that named the kept folder they work in.
  int renames_in_kept_folders() const { return renames_in_kept_; }
  int listings_in_kept_folders() const { return listings_in_kept_; }

  PathSyntax syntax() const override { return syntax_; }
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override;
  FsError Rename(FolderRef in, const char16_t* from, const char16_t* to, size_t name_pos) override;
  bool Exists(FolderRef in, const char16_t* path) override;
  FsError CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                      size_t name_pos) override;
  void ReleaseFolder(KeptFolder kept) override;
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
  // Throws unless `in` names no kept folder, or one kept and not released,
  // by the path it was listed as, and the item at `path` lies in it.
  void CheckIn(FolderRef in, std::u16string_view path) const;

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
  // Each kept folder by its KeptFolder: the path it was listed as, and
  // whether it was released.
  struct Kept {
    std::u16string path;
    bool released = false;
  };
  std::vector<Kept> kept_;
  int renames_in_kept_ = 0;
  int listings_in_kept_ = 0;
};

}  // namespace hankaku
