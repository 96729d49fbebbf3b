// A FileSystem that reads from another but changes nothing: each rename is
// only checked, so a run over it shows what a real run would do.
#pragma once

#include <string>
#include <unordered_set>

#include "engine/file_system.h"

namespace hankaku {

class DryRunFileSystem final : public FileSystem {
 public:
  explicit DryRunFileSystem(FileSystem& real) : real_(real) {}

  PathSyntax syntax() const override { return real_.syntax(); }
  FsError ListFolder(const char16_t* path, FolderVisitor& visitor) override {
    return real_.ListFolder(path, visitor);
  }

  // Fails as the real rename would when the platform would refuse it
  // (CheckRename), when `to` exists on disk or an earlier rename of this run
  // has already taken that name; otherwise succeeds and takes the name.
  FsError Rename(const char16_t* from, const char16_t* to, size_t name_pos) override;

  bool Exists(const char16_t* path) override;
  FsError CheckRename(const char16_t* from, const char16_t* to, size_t name_pos) override {
    return real_.CheckRename(from, to, name_pos);
  }
  void StayOnOneFileSystem() override { real_.StayOnOneFileSystem(); }

 private:
  FileSystem& real_;
  // New paths of the renames that would have succeeded. A new name never
  // equals the old name of a renamed item: converting a new name again
  // changes nothing, so an item of that name is never renamed, and no name
  // is ever freed by a rename.
  std::unordered_set<std::u16string> taken_;
};

}  // namespace hankaku
