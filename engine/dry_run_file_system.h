// A FileSystem that reads from another but changes nothing: each rename is
// only checked, so a run over it shows what a real run would do.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "engine/file_system.h"

namespace hankaku {

class DryRunFileSystem final : public FileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : real_(real), taken_(&own_taken_) {}

  PathSyntax syntax() const override { return real_.syntax(); }
  ListedFolder ListFolder(const char16_t* path, FolderRef in, FolderVisitor& visitor) override {
    return real_.ListFolder(path, in, visitor);
  }

  // Fails as the real rename would: when an earlier rename of this run has
  // already taken the name `to` (as the real file system compares names),
  // with the refusal the real file system foresees, or when `to` exists on
  // disk; otherwise succeeds and takes the name.
  FsError Rename(FolderRef in, const char16_t* from, const char16_t* to, size_t name_pos) override;

  bool Exists(FolderRef in, const char16_t* path) override;
  FsError CheckRename(FolderRef in, const char16_t* from, const char16_t* to,
                      size_t name_pos) override {
    return real_.CheckRename(in, from, to, name_pos);
  }
  FsError Confine(const char16_t* root) override { return real_.Confine(root); }
  void StayOnOneFileSystem() override { real_.StayOnOneFileSystem(); }
  void ReleaseFolder(KeptFolder kept) override { real_.ReleaseFolder(kept); }
  void FoldCase(std::u16string& path) const override { real_.FoldCase(path); }

  // A dry run over the real file system's copy for a thread; the names the
  // renames take are this one's, shared, as one folder may be worked on by
  // several threads one after another. The copy lives no longer than this.
  std::unique_ptr<FileSystem> ForWorker(unsigned workers) override;

 private:
  // New paths of the renames that would have succeeded, as FoldCase keys. A
  // new name never equals the old name of a renamed item, in any case:
  // converting a new name again changes nothing, so an item of that name is
  // never renamed, and no name is ever freed by a rename. Split by hash,
  // each part with its own lock, so that threads seldom wait for each other.
  class TakenNames {
   public:
    bool Contains(const std::u16string& path);
    void Take(std::u16string path);

   private:
    struct Part {
      std::mutex mutex;
      std::unordered_set<std::u16string> paths;
    };
    Part& PartOf(const std::u16string& path);

    std::array<Part, 64> parts_;
  };

  DryRunFileSystem(std::unique_ptr<FileSystem> real, TakenNames* taken)
      : own_real_(std::move(real)), real_(*own_real_), taken_(taken) {}

  // `path` as the real file system compares it, valid until the next call.
  const std::u16string& Key(const char16_t* path);

  std::unique_ptr<FileSystem> own_real_;
  FileSystem& real_;
  TakenNames own_taken_;
  TakenNames* taken_;
  std::u16string key_;  // reused for every lookup
};

}  // namespace hankaku
